#!/usr/bin/env bash
# run.sh BUILD_DIR OUTDIR: triangulates the example survey points inside
# Octave with the built sweeptri module and saves the mesh as
# OUTDIR/mesh.png, the rows as OUTDIR/triangles.txt.
# The picture is drawn on a private Xvfb display.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 2 ] || { echo "usage: run.sh BUILD_DIR OUTDIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
mexdir=$build/mex
[ -f "$mexdir/sweeptri.mex" ] || { echo "run.sh: $mexdir/sweeptri.mex is not built" >&2; exit 1; }

cd "$out"
"$root/tests/support/with-xvfb" octave-cli -q -f -H --eval "
  addpath('$mexdir');
  P = load('$here/survey_points.txt');
  x = P(:, 1); y = P(:, 2);
  tic; T = sweeptri(x, y); t = toc;
  dlmwrite('triangles.txt', T, ' ');
  printf('sweeptri: %d points, %d triangles in %.1f ms\n', numel(x), rows(T), 1000 * t);
  graphics_toolkit('fltk');
  f = figure('position', [0 0 1000 900], 'color', 'w');
  triplot(T, x - min(x), y - min(y), 'color', [0.1 0.3 0.6], 'linewidth', 0.5);
  axis equal tight;
  xlabel('east (m)'); ylabel('north (m)');
  title(sprintf('Survey points: %d points, %d triangles', numel(x), rows(T)));
  drawnow;
  frame = getframe(f);
  imwrite(frame.cdata, 'mesh.png');
"
echo "run.sh: wrote $out/mesh.png and $out/triangles.txt"
