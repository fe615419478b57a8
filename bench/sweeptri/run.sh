#!/usr/bin/env bash
# run.sh BUILD_DIR: the sweeptri benchmark, in two parts.
#
# 1. Against Octave's delaunay, in one Octave session, on 10^4, 10^5 and
#    10^6 uniform random points, 10^6 points on jittered survey lines, and
#    10^5 and 10^6 points on straight rotated profile lines at map
#    coordinates (best of 3 runs; delaunay runs once at 10^6 points); and
#    the sweeptri-points front end as a whole program on the 10^6 uniform
#    points (binary file in, text rows out).
# 2. Against CGAL's Delaunay_triangulation_2 on the embedded host, on every
#    point family of testing/point_families.h at 10^5 and 10^6 points: a
#    fresh process per engine, family and size (for its peak memory), the
#    engines taking turns over SWEEPTRI_BENCH_ROUNDS rounds (3 unless set),
#    each process the best of 3 runs at 10^5 and one run at 10^6; the table
#    keeps each engine's best. SWEEPTRI_BENCH_FAMILIES (names separated by
#    blanks) runs a subset.
#
# Prints the tables. Needs BUILD_DIR built with OROVELA_BUILD_BENCHMARKS=ON;
# a Release build gives the representative figures.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
bench=$build/bench/sweeptri/sweeptri_bench
front=$build/extensions/triangulation/sweeptri-points
families=$build/extensions/triangulation/sweeptri_families
mexdir=$build/mex
for need in "$bench" "$front" "$families" "$mexdir/sweeptri.mex"; do
  # Skipped, not failed, so that the other benchmarks still run.
  [ -e "$need" ] || { echo "sweeptri bench skipped: $need is not built" >&2; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rounds=${SWEEPTRI_BENCH_ROUNDS:-3}

sets="uniform:10000 uniform:100000 uniform:1000000 survey:1000000 profiles:100000 profiles:1000000"
for s in $sets; do
  "$bench" generate "${s%%:*}" "${s##*:}" "$tmp/${s%%:*}-${s##*:}.bin"
done

# Octave: one session; binary files are little-endian doubles x0 y0 x1 y1 ...
octave-cli -q -f -H --eval "
  addpath('$mexdir');
  warning('off', 'all');
  sets = strsplit('$sets', ' ');
  for k = 1:numel(sets)
    parts = strsplit(sets{k}, ':');
    fid = fopen(sprintf('$tmp/%s-%s.bin', parts{1}, parts{2}), 'r', 'ieee-le');
    xy = fread(fid, [2 Inf], 'double'); fclose(fid);
    x = xy(1, :)'; y = xy(2, :)';
    ts = Inf; td = Inf;
    for r = 1:3
      tic; T = sweeptri(x, y); ts = min(ts, toc);
    end
    for r = 1:(3 - 2 * (numel(x) >= 1e6))
      tic; D = delaunay(x, y); td = min(td, toc);
    end
    printf('octave %s %d %d %d %.4f %.4f\n', parts{1}, numel(x), rows(T), rows(D), ts, td);
  end
" > "$tmp/octave.txt"

/usr/bin/time -f "%e %M" -o "$tmp/front.txt" "$front" --binary "$tmp/uniform-1000000.bin" "$tmp/rows.txt"

# The families against CGAL. The engines take turns over several rounds (a
# fresh process each time), and the table keeps each one's best: a shared
# machine's speed drifts, and one pass of each would charge the drift to
# whichever ran in the slow part.
names=${SWEEPTRI_BENCH_FAMILIES:-$("$families" --list | awk '{print $1}')}
for f in $names; do
  for n in 100000 1000000; do "$bench" generate "$f" "$n" "$tmp/family-$f-$n.bin"; done
done
: > "$tmp/host.txt"
for ((round = 0; round < rounds; round++)); do
  for f in $names; do
    for n in 100000 1000000; do
      repeats=$([ "$n" -ge 1000000 ] && echo 1 || echo 3)
      for engine in sweeptri cgal; do
        echo "$f $("$bench" run "$engine" "$tmp/family-$f-$n.bin" "$repeats")" >> "$tmp/host.txt"
      done
    done
  done
done

/usr/bin/python3 - "$tmp/octave.txt" "$tmp/front.txt" "$tmp/host.txt" "$names" <<'PY'
import sys
print("In Octave (seconds)")
print("set      points    sweeptri  delaunay  delaunay/sweeptri")
for line in open(sys.argv[1]):
    _, kind, n, t_rows, d_rows, ts, td = line.split()
    print(f"{kind:8} {int(n):8}  {float(ts):8.4f}  {float(td):8.4f}  {float(td) / float(ts):5.1f}")
    if t_rows != d_rows:
        print(f"         rows: sweeptri {t_rows}, delaunay {d_rows}")
wall, kib = open(sys.argv[2]).read().split()
print(f"sweeptri-points --binary, 10^6 uniform points: {float(wall):.2f} s wall, {int(kib) / 1024:.0f} MiB peak resident")
print()
host = {}
for line in open(sys.argv[3]):
    family, engine, n, tri, t, mem = line.split()
    key = (family, engine, int(n))
    if key not in host or float(t) < host[key][1]:
        # The best time, with the peak of the first round's process.
        host[key] = (int(tri), float(t), host[key][2] if key in host else float(mem))
print("Embedded host against CGAL (seconds; peak bytes per point at 10^6)")
print("family              10^5: sweeptri  CGAL    ratio | 10^6: sweeptri  CGAL    ratio | growth  B/pt sweeptri  CGAL")
for family in sys.argv[4].split():
    s5, c5 = host[(family, "sweeptri", 100000)], host[(family, "cgal", 100000)]
    s6, c6 = host[(family, "sweeptri", 1000000)], host[(family, "cgal", 1000000)]
    print(f"{family:18}  {s5[1]:14.4f}  {c5[1]:6.4f}  {s5[1] / c5[1]:5.2f} | {s6[1]:14.4f}  {c6[1]:6.4f}  {s6[1] / c6[1]:5.2f} |"
          f" {s6[1] / s5[1]:5.1f}x  {s6[2]:13.1f}  {c6[2]:5.1f}")
    for n, s, c in ((100000, s5, c5), (1000000, s6, c6)):
        if s[0] != c[0]:
            print(f"    {n} points: sweeptri {s[0]} rows, CGAL {c[0]} faces")
PY
