#!/usr/bin/env bash
# deps_checksum_test.sh SOURCE_DIR
# scripts/windows-deps.sh must refuse a tarball whose SHA-256 differs from
# third_party/SHA256SUMS, before extracting or building anything, and must
# leave no prefix behind.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/cmake" "$work/tree/third_party"
cp "$src/scripts/windows-deps.sh" "$work/tree/scripts/"
cp "$src/cmake/mingw-w64-i686.cmake" "$work/tree/cmake/"
cp "$src"/third_party/* "$work/tree/third_party/"
# One byte more at the end of a tarball that otherwise reads fine.
printf 'x' >>"$work/tree/third_party/matio-1.5.30.tar.gz"

set +e
OROVELA_DEPS_CACHE=$work/cache bash "$work/tree/scripts/windows-deps.sh" >"$work/out" 2>"$work/err"
status=$?
set -e
fail() { echo "FAIL: $*" >&2; cat "$work/err" >&2; exit 1; }
[ $status -ne 0 ] || fail "an altered tarball was accepted"
grep -q 'matio-1.5.30.tar.gz: SHA-256 is' "$work/err" || fail "the error does not name the tarball"
grep -q 'building' "$work/err" && fail "something was built before the check"
[ -z "$(find "$work/cache" -name .complete 2>/dev/null)" ] || fail "a prefix was marked complete"
echo "windows-deps.sh refuses the altered tarball"
