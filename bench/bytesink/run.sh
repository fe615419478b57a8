#!/usr/bin/env bash
# run.sh BUILD_DIR: appends 1 GiB to a file in 64 MiB uint8 arrays, once
# with bytesink and once with Octave's own fopen/fwrite/fclose per array, in
# the same Octave session, and prints the time and rate of each. Three
# rounds, alternating the order; the best round of each counts. The files
# are made in a private directory under BUILD_DIR and removed afterwards.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mexdir=$build/mex
if [ ! -f "$mexdir/bytesink.mex" ]; then
  echo "bytesink.mex not found in $mexdir (build the bytesink_octave target)" >&2
  exit 1
fi
work=$(mktemp -d "$build/bytesink-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

octave-cli -q -f -H --eval "
addpath('$mexdir');
chunk = 64 * 2^20; chunks = 16; total = chunk * chunks;
data = uint8(mod(0:chunk - 1, 251));
name = fullfile('$work', 'out.bin');
best = [Inf Inf];
for round = 1:3
  for way = circshift(1:2, round - 1)
    if exist(name, 'file'), delete(name); end
    t0 = tic;
    for i = 1:chunks
      if way == 1
        n = bytesink(name, data);
      else
        fid = fopen(name, 'a');
        n = fwrite(fid, data, 'uint8');
        fclose(fid);
      end
      if n != chunk, error('short write: %d of %d bytes', n, chunk); end
    end
    best(way) = min(best(way), toc(t0));
    d = dir(name);
    if d.bytes != total, error('file holds %d bytes, expected %d', d.bytes, total); end
  end
end
delete(name);
labels = {'bytesink', 'fopen/fwrite/fclose'};
for way = 1:2
  printf('%-22s %8.3f s  %8.1f MB/s  (1 GiB in 64 MiB arrays, best of 3)\n', ...
         labels{way}, best(way), total / best(way) / 1e6);
end
printf('bytesink / Octave rate: %.2f\n', best(2) / best(1));
"
