#!/usr/bin/env bash
# check_resources.sh MODULE: the module carries the string table entries
# 100 "MATLAB R11 native" and 101 "not inlined", where readelf lists them.
set -euo pipefail
table=$(readelf -p .rsrc_strings "$1")
for entry in $'100\tMATLAB R11 native' $'101\tnot inlined'; do
  shown=${entry//$'\t'/^I}
  if ! grep -qF -- "$shown" <<<"$table"; then
    echo "missing string table entry: $shown" >&2
    echo "$table" >&2
    exit 1
  fi
done
