#!/usr/bin/env bash
# survey_rows_test.sh POINTS ROWS NATIVE COMMAND...: runs the sweeptri-points
# front end (COMMAND..., e.g. the Wine runner and sweeptri-points.exe of a
# cross build) on the x y columns of the survey points file POINTS and
# checks that its rows are byte for byte the committed rows ROWS of the
# Linux build (make_survey_rows.sh writes them). When NATIVE names a native
# sweeptri-points, its rows of the same points must be the same too.
# Floating point included: any difference in a rounding changes rows.
set -euo pipefail
points=$1 rows=$2 native=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'NF { print $1, $2 }' "$points" > "$work/points.txt"
# Relative names, so that a Windows program under Wine is given them as is.
(cd "$work" && "$@" points.txt rows.txt)

compare() {  # compare WHAT FILE
  if ! cmp -s "$2" "$work/rows.txt"; then
    echo "FAIL: rows differ from $1 ($(wc -l < "$work/rows.txt") rows against $(wc -l < "$2")):" >&2
    diff "$2" "$work/rows.txt" | head -5 >&2 || true
    echo "(after a deliberate change of the rows: bash tests/sweeptri/make_survey_rows.sh BUILD_DIR)" >&2
    exit 1
  fi
  echo "rows identical to $1: $(wc -l < "$2") rows"
}
compare "the committed Linux rows" "$rows"
if [ -n "$native" ]; then
  "$native" "$work/points.txt" "$work/native.txt"
  compare "the native build's rows" "$work/native.txt"
fi
