#!/usr/bin/env bash
# launcher/run-example.sh BUILD_DIR
# An example run of helpboot the way the host starts it: a throw-away
# installation under BUILD_DIR/example-output/helpboot with TEMPORAL and the
# two settings files in its lib/bin/win32, and a CD-ROM whose help installer
# only says that it ran. The dialog is shown on a private Xvfb and answered
# with Return (the default, "Disco"); a picture of it is saved, and the
# settings and the start-up script are printed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$build/example-output/helpboot"
rm -rf "$out"
work="$out/Orovela/lib/bin/win32"
mkdir -p "$work" "$out/cdrom/ES"
printf '#!/bin/sh\necho "help installer ran in $(pwd)"\n' >"$out/cdrom/ES/ayuda.exe"
chmod +x "$out/cdrom/ES/ayuda.exe"
printf '%s\r\n"%s\\Orovela"\r\n%s\r\n' "$out/cdrom/" "$out" \
  "http://www.orovela.example/ayuda" >"$work/TEMPORAL"
octave-cli -q -f -H --eval \
  "TEXTOS.HelpHome = ''; TEXTOS.directorioPorDefecto = ''; save('-v6', '$work/ES.mat', 'TEXTOS'); save('-v6', '$work/EN.mat', 'TEXTOS')"

answer() {
  (cd "$work" && exec timeout 60 "$build/launcher/helpboot") &
  local pid=$! w
  w=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ayuda en l' | head -n1)
  sleep 0.5
  import -window "$w" "$out/dialog.png" || true
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key Return
  wait "$pid"
}
export -f answer
export build work out
bash "$root/tests/support/with-xvfb" bash -c answer

echo "Dialog picture: $out/dialog.png"
for f in ES EN; do
  octave-cli -q -f -H --eval "T = load('$work/$f.mat').TEXTOS; printf('%s.mat: HelpHome = %s, directorioPorDefecto = %s\n', '$f', T.HelpHome, T.directorioPorDefecto)"
done
echo "Start-up script $out/Orovela/orovela.bat:"
sed 's/\r$//' "$out/Orovela/orovela.bat"
