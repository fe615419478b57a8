#!/usr/bin/env bash
# capacity.sh BUILD_DIR: the largest number of uniform points sweeptri
# triangulates in one process of that build, by bisection with a fresh
# process per try. In the 32-bit Windows build (run under 32-bit Wine, a
# 2 GB address space) the module DLL runs in the test runtime, as the host's
# runtime runs it; the X and Y arrays are in the same process, as they are
# in the host's. Prints each try, then "largest: N".
set -euo pipefail
build=$(cd "${1:?usage: capacity.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$build/bench/sweeptri/sweeptri_capacity
args=()
if [ -f "$tool.exe" ]; then
  runner=("$here/../../tests/support/wine-run" "$tool.exe")
  args=("$build/modules/sweeptri.dll")
else
  runner=("$tool")
fi
low=${OROVELA_CAPACITY_LOW:-1000000}     # known to fit
high=${OROVELA_CAPACITY_HIGH:-100000000} # known not to
while [ $((high - low)) -gt $((low / 100)) ]; do
  mid=$(((low + high) / 2))
  if "${runner[@]}" "$mid" "${args[@]}"; then low=$mid; else high=$mid; fi
done
echo "largest: $low (to 1 %)"
