#!/usr/bin/env bash
# run.sh BUILD_DIR: the sweeptri benchmark. On the same points (10^4, 10^5
# and 10^6 uniform random points, 10^6 points on jittered survey lines, and
# 10^6 points on straight rotated profile lines at map coordinates, the
# case whose rows the exact check has to mend):
#   - in one Octave session, the built sweeptri.mex against Octave's own
#     delaunay (best of 3 runs; delaunay runs once at 10^6 points);
#   - on the embedded host, sweeptri against CGAL's Delaunay_triangulation_2
#     (best of 3 in each process, a fresh process per engine and size for
#     the peak memory, the engines taking turns over SWEEPTRI_BENCH_ROUNDS
#     rounds, 3 unless set; the best of all rounds);
#   - the sweeptri-points front end as a whole program on the 10^6 uniform
#     points (binary file in, text rows out).
# Prints one table. Needs BUILD_DIR built with OROVELA_BUILD_BENCHMARKS=ON;
# a Release build gives the representative figures.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
bench=$build/bench/sweeptri/sweeptri_bench
front=$build/extensions/triangulation/sweeptri-points
mexdir=$build/mex
for need in "$bench" "$front" "$mexdir/sweeptri.mex"; do
  # Skipped, not failed, so that the other benchmarks still run.
  [ -e "$need" ] || { echo "sweeptri bench skipped: $need is not built" >&2; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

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

# The engines take turns over several rounds (a fresh process each time),
# and the table keeps each one's best: a shared machine's speed drifts, and
# one pass of each would charge the drift to whichever ran in the slow part.
rounds=${SWEEPTRI_BENCH_ROUNDS:-3}
for ((round = 0; round < rounds; round++)); do
  for s in $sets; do
    f=$tmp/${s%%:*}-${s##*:}.bin
    echo "${s%%:*} $("$bench" run sweeptri "$f")" >> "$tmp/host.txt"
    echo "${s%%:*} $("$bench" run cgal "$f")" >> "$tmp/host.txt"
  done
done

/usr/bin/time -f "%e %M" -o "$tmp/front.txt" "$front" --binary "$tmp/uniform-1000000.bin" "$tmp/rows.txt"

/usr/bin/python3 - "$tmp/octave.txt" "$tmp/host.txt" "$tmp/front.txt" <<'PY'
import sys
octave = {}
for line in open(sys.argv[1]):
    _, kind, n, t_rows, d_rows, ts, td = line.split()
    octave[(kind, int(n))] = (int(t_rows), int(d_rows), float(ts), float(td))
host = {}
for line in open(sys.argv[2]):
    kind, engine, n, tri, t, mem = line.split()
    key = (kind, int(n), engine)
    if key not in host or float(t) < host[key][1]:
        # The best time, with the peak of the first round's process.
        host[key] = (int(tri), float(t), host[key][2] if key in host else float(mem))
print("In Octave (seconds)                          | embedded host (seconds, peak bytes/point)")
print("set      points    sweeptri  delaunay  ratio | sweeptri  B/pt    CGAL      B/pt    CGAL/sweeptri")
for (kind, n), (t_rows, d_rows, ts, td) in octave.items():
    s_tri, s_t, s_mem = host[(kind, n, "sweeptri")]
    c_tri, c_t, c_mem = host[(kind, n, "cgal")]
    print(f"{kind:8} {n:8}  {ts:8.4f}  {td:8.4f}  {td / ts:5.1f} | {s_t:8.4f}  {s_mem:6.1f}  {c_t:8.4f}  {c_mem:6.1f}  {c_t / s_t:5.2f}")
    if t_rows != d_rows or s_tri != c_tri:
        print(f"         rows: sweeptri {t_rows}, delaunay {d_rows}, CGAL faces {c_tri}")
for kind in ("uniform", "profiles"):
    a, b = octave.get((kind, 100000)), octave.get((kind, 1000000))
    ha, hb = host.get((kind, 100000, "sweeptri")), host.get((kind, 1000000, "sweeptri"))
    if a and b and ha and hb:
        print(f"growth 10^5 -> 10^6 {kind}: Octave {b[2] / a[2]:.1f}x, embedded host {hb[1] / ha[1]:.1f}x (n log n: 12x)")
wall, kib = open(sys.argv[3]).read().split()
print(f"sweeptri-points --binary, 10^6 uniform points: {float(wall):.2f} s wall, {int(kib) / 1024:.0f} MiB peak resident")
PY
