#!/usr/bin/env bash
# sweeptri_points_test.sh COMMAND...: the front end (COMMAND..., e.g. the
# Wine runner and sweeptri-points.exe of a cross build) on text and binary
# points files, its warnings, errors and exit statuses.
set -euo pipefail
tool_command=("$@")
# Standard output in text mode ends lines with CR LF on Windows.
tool() { "${tool_command[@]}" "$@" | tr -d '\r'; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '0 0\r\n1 0\n\n0.5 1\n' > "$dir/three.txt"
[ "$(tool "$dir/three.txt")" = "3 2 1" ] || fail "text file"
tool "$dir/three.txt" "$dir/rows.txt"
[ "$(cat "$dir/rows.txt")" = "3 2 1" ] || fail "output file"

# Binary: little-endian doubles x0 y0 x1 y1 x2 y2.
/usr/bin/python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<6d", 0,0, 1,0, 0.5,1))' > "$dir/three.bin"
[ "$(tool --binary "$dir/three.bin")" = "3 2 1" ] || fail "binary file"
[ "$(tool --binary --sorted "$dir/three.bin")" = "3 2 1" ] || fail "sorted"

# A broken "sorted" promise (found by fuzzing: once gave the row 1 1 2):
# the points are ordered as without it.
broken=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../fuzz/regressions/sweeptri" && pwd)/sweeptri-sorted-broken-repeated-index.txt
[ "$(tool --sorted "$broken")" = "$(printf '2 3 4\n3 1 4')" ] || fail "broken sorted promise"
[ "$(tool --sorted "$broken")" = "$(tool "$broken")" ] || fail "broken sorted promise, unsorted rows"

# A 3 x 3 grid: 8 rows and the warning once on standard error.
for i in 0 1 2; do for j in 0 1 2; do echo "$i $j"; done; done > "$dir/grid.txt"
tool "$dir/grid.txt" > "$dir/grid.rows" 2> "$dir/grid.err"
[ "$(wc -l < "$dir/grid.rows")" -eq 8 ] || fail "grid rows"
[ "$(grep -c 'Degenerate case: collinear points' "$dir/grid.err")" -eq 1 ] || fail "grid warning"

# Errors: the module's message and status 1; unreadable input status 3.
printf '0 0\n1 1\n0 0\n' > "$dir/dup.txt"
set +e
tool "$dir/dup.txt" > /dev/null 2> "$dir/dup.err"; status=$?
tool "$dir/missing.txt" > /dev/null 2>&1; missing=$?
printf '0 0\n1\n' > "$dir/bad.txt"
tool "$dir/bad.txt" > /dev/null 2> "$dir/bad.err"; bad=$?
head -c 20 "$dir/three.bin" > "$dir/short.bin"
tool --binary "$dir/short.bin" > /dev/null 2>&1; short=$?
tool > /dev/null 2>&1; usage=$?
set -e
[ $status -eq 1 ] && grep -q 'x-y data must be unique' "$dir/dup.err" || fail "duplicate error"
[ $missing -eq 3 ] || fail "missing file status $missing"
[ $bad -eq 3 ] && grep -q 'line 2' "$dir/bad.err" || fail "malformed line"
[ $short -eq 3 ] || fail "short binary file"
[ $usage -eq 2 ] || fail "usage status"
echo "sweeptri-points: all checks passed"
