#!/usr/bin/env bash
# make_survey_rows.sh BUILD_DIR: writes survey_rows.txt, the rows the Linux
# build's sweeptri-points gives for the x y columns of the example survey
# points, which every build's rows must equal (survey_rows_test.sh and
# SweeptriRows), and rows_digests.txt, the digests of the Linux build's rows
# of the near-degenerate point families (SweeptriRows).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$(cd "${1:?usage: make_survey_rows.sh BUILD_DIR}" && pwd)/extensions/triangulation/sweeptri-points
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'NF { print $1, $2 }' "$here/../../examples/survey/survey_points.txt" > "$work/points.txt"
"$tool" "$work/points.txt" "$here/survey_rows.txt"
echo "wrote $here/survey_rows.txt: $(wc -l < "$here/survey_rows.txt") rows"
SWEEPTRI_WRITE_ROWS_DIGESTS="$here/rows_digests.txt" \
  "$(dirname "$tool")/sweeptri_test" --gtest_filter=SweeptriRows.NearDegenerateFamiliesGiveTheLinuxRows >/dev/null
echo "wrote $here/rows_digests.txt"
