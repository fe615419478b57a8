#!/usr/bin/env bash
# run-benchmarks.sh BUILD_DIR: runs every benchmark's bench/*/run.sh with the
# given build directory and prints their figures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
for script in "$root"/bench/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" "$build"
done
