#!/usr/bin/env bash
# check_module.sh MODULE...: each built module exports mexFunction and
# nothing else, and carries the string table entries 100 "MATLAB R11
# native" and 101 "not inlined" where readelf lists them.
set -euo pipefail
for module in "$@"; do
  exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort -u)
  if [ "$exports" != "mexFunction" ]; then
    echo "$module exports more than mexFunction:" >&2
    echo "$exports" >&2
    exit 1
  fi

  table=$(readelf -p .rsrc_strings "$module")
  for entry in $'100\tMATLAB R11 native' $'101\tnot inlined'; do
    shown=${entry//$'\t'/^I}
    if ! grep -qF -- "$shown" <<<"$table"; then
      echo "$module: missing string table entry: $shown" >&2
      echo "$table" >&2
      exit 1
    fi
  done
  echo "$module: exports mexFunction only, string table present"
done
