#!/usr/bin/env bash
# sweeptri_points_names_test.sh COMMAND...: the front end (COMMAND..., e.g.
# the Wine runner and sweeptri-points.exe of a cross build) reads and
# writes files whose names hold characters outside any single code page,
# as survey folders named in the surveyors' own languages do.
set -euo pipefail
tool_command=("$@")
# The names reach the program as UTF-8 (Wine decodes its command line from
# the locale's encoding).
export LC_ALL=C.UTF-8
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$dir/Höhen 測量 Ωμέγα"
mkdir "$folder"
printf '0 0\n1 0\n0.5 1\n' > "$folder/punkte ß.txt"
"${tool_command[@]}" "$folder/punkte ß.txt" "$folder/Dreiecke 三角.txt"
[ "$(tr -d '\r' < "$folder/Dreiecke 三角.txt")" = "3 2 1" ] || fail "rows in a file of that folder"
[ "$("${tool_command[@]}" "$folder/punkte ß.txt" | tr -d '\r')" = "3 2 1" ] || fail "input name"

# A name that is not there is refused as unreadable, not taken for another.
set +e
"${tool_command[@]}" "$folder/punkte ss.txt" > /dev/null 2>&1; missing=$?
set -e
[ $missing -eq 3 ] || fail "missing file status $missing"
echo "sweeptri-points: names outside the code page pass"
