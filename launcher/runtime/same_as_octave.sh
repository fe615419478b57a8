#!/usr/bin/env bash
# same_as_octave.sh MAT_RESAVE FILE_OR_DIR...
# Every MAT-file named (or in a directory named) that the runtime loads
# must hold, as the runtime loaded it, what Octave reads from the file:
# mat_resave saves what the runtime loaded, and Octave compares that with
# its own reading of the original (same_as_octave.m). Files the runtime
# refuses are listed and passed over; at least one must be compared.
set -euo pipefail
resave=$1; shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
list=$scratch/pairs.txt
: >"$list"
# Files whose reading by Octave is known to differ, and why.
declare -A octave_differs=(
  [matfile-logical-sparse-saved-unreadable.mat]="Octave reads a logical sparse array stored as doubles as a double array of the stored values (2); the runtime keeps it logical (true)"
)
n=0
for arg in "$@"; do
  if [ -d "$arg" ]; then files=("$arg"/*); else files=("$arg"); fi
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if [ -n "${octave_differs[$(basename "$f")]:-}" ]; then
      echo "not compared: $f: ${octave_differs[$(basename "$f")]}"
      continue
    fi
    n=$((n + 1))
    # Copied under plain names: the runtime appends ".mat" to a name
    # without an extension, and Octave reads any name.
    cp "$f" "$scratch/in$n.mat"
    status=0
    "$resave" "$scratch/in$n.mat" "$scratch/out$n.mat" 2>"$scratch/err$n" || status=$?
    case $status in
      0) printf '%s\t%s\n' "$scratch/in$n.mat" "$scratch/out$n.mat" >>"$list"
         echo "in$n.mat = $f" ;;
      3) echo "refused by the runtime, not compared: $f ($(cat "$scratch/err$n"))" ;;
      *) echo "mat_resave failed on $f: $(cat "$scratch/err$n")"; exit 1 ;;
    esac
  done
done
cd "$here"
octave-cli -q -f -H --eval "same_as_octave('$list')"
