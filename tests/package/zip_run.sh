#!/usr/bin/env bash
# zip_run.sh BUILD_DIR PACKAGE_NAME SOURCE_DIR OBJDUMP PROGRAM...
# Makes the Windows zip from BUILD_DIR with CPack, unpacks it into a fresh
# Wine prefix, and checks it from there alone:
#   - every PROGRAM (e.g. remcalc-MLCV.exe) is at the top of the package;
#   - nothing in it imports a DLL outside Windows itself, but for the
#     modules, which import the host runtime's libmx.dll and libmex.dll by
#     the names of extensions/host/libmx.def and libmex.def and are PE32
#     DLLs exporting mexFunction alone (check_module_pe.sh); the test
#     runtime's libmx.dll and libmex.dll are not in it;
#   - the test runtime, outside the package, loads each module from it by
#     path and runs the module's tests against it;
#   - sweeptri-points.exe triangulates the example survey points;
#   - every registered client (REMCALC_CATALOG, the build's clients.json)
#     answers its first example job through the calculation server on
#     loopback, and the first one reports a missing server in TEMPORAL;
#     every run ends with end.txt.
# Programs are started by their Windows paths inside the prefix, with no
# build tree on any search path. Run on a private X server (with-xvfb): the
# clients show their window.
set -euo pipefail
build=$1
package=$2
src=$3
objdump=$4
shift 4
programs=("$@")

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill -- "-$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  WINEPREFIX=$work/wine "$src/tests/support/wine-run" --stop || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
zip=$work/out/$package.zip
[ -f "$zip" ] || fail "cpack made no $package.zip: $(ls "$work/out")"

export WINEPREFIX=$work/wine
unset WINEPATH
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
run() { "$src/tests/support/wine-run" "$@"; }
# The first start sets the prefix up.
run cmd /c exit >/dev/null 2>&1 || true

mkdir -p "$WINEPREFIX/drive_c/Orovela"
(cd "$WINEPREFIX/drive_c/Orovela" && unzip -q "$zip")
top=$WINEPREFIX/drive_c/Orovela/$package
winroot="C:\\Orovela\\$package"
[ -d "$top" ] || fail "the zip does not unpack into $package/"
for p in "${programs[@]}"; do
  [ -f "$top/$p" ] || fail "$p is not at the top of the package"
done
[ -f "$top/doc/README.md" ] || fail "doc/README.md is missing"
bash "$src/tests/package/check_dll_imports.sh" "$objdump" "$top"

# What a Windows user, and Windows itself, read from the package: the notes
# at the top (CR LF line ends, naming every file that goes into the host's
# folder), the licences of the toolchain's runtime linked into everything,
# and each program's and module's version resource and manifest.
for note in LEESME.txt README.txt; do
  [ -s "$top/$note" ] || fail "$note is missing"
  lines=$(tr -cd '\n' <"$top/$note" | wc -c)
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$top/$note")" -eq "$lines" ] \
    || fail "$note has line ends other than CR LF"
  for p in "${programs[@]}"; do
    grep -q "^  $p"$'\r$' "$top/$note" || fail "$note does not name $p"
  done
done
grep -q winpthreads "$top/doc/COPYING-mingw-w64-runtime.txt" \
  || fail "doc/COPYING-mingw-w64-runtime.txt (with winpthreads) is missing"
grep -qi "runtime library exception" "$top/doc/COPYING-gcc-runtime.txt" \
  || fail "doc/COPYING-gcc-runtime.txt is missing"
[ -n "${OROVELA_RESOURCE_CHECK:-}" ] || fail "OROVELA_RESOURCE_CHECK is not set"
shipped=()
for f in "$top"/*.exe "$top"/*.dll; do
  [ -f "$f" ] && shipped+=("$winroot\\$(basename "$f")")
done
run "$OROVELA_RESOURCE_CHECK" 'C:\resources.txt' "$OROVELA_VERSION" "${shipped[@]}" \
  || fail "resources: $(tr '\n' ';' <"$WINEPREFIX/drive_c/resources.txt" 2>/dev/null)"
echo "resources: ${#shipped[@]} files with version $OROVELA_VERSION, programs with their manifest"

has() { [ -f "$top/$1" ]; }

for dll in libmx.dll libmex.dll; do
  has "$dll" && fail "the test runtime's $dll is in the package"
done
modules=()
for m in sweeptri bytesink; do
  if has "$m.dll"; then modules+=("$top/$m.dll"); fi
done
if [ ${#modules[@]} -gt 0 ]; then
  bash "$src/extensions/host/check_module_pe.sh" "$objdump" "$src/extensions/host" "${modules[@]}"
  # The test runtime and the module tests in a folder of their own, as the
  # host's runtime keeps its libmx.dll and libmex.dll beside its program.
  standin=$WINEPREFIX/drive_c/standin
  mkdir -p "$standin"
  for f in modules/libmx.dll modules/libmex.dll extensions/triangulation/sweeptri_test.exe \
           tests/bytesink/bytesink_test.exe; do
    [ -f "$build/$f" ] || fail "the test runtime's $f is not built"
    cp "$build/$f" "$standin/"
  done
  if has sweeptri.dll; then
    (cd "$standin" && run 'C:\standin\sweeptri_test.exe' "--module=sweeptri=$winroot\\sweeptri.dll" \
       '--gtest_filter=Sweeptri*' >"$work/sweeptri.log" 2>&1) \
      || { tail -n 30 "$work/sweeptri.log" >&2; fail "sweeptri.dll in the test runtime"; }
    echo "sweeptri.dll: $(grep -c '^\[       OK \]' "$work/sweeptri.log") module tests passed in the test runtime"
  fi
  if has bytesink.dll; then
    (cd "$standin" && run 'C:\standin\bytesink_test.exe' "--module=bytesink=$winroot\\bytesink.dll" \
       >"$work/bytesink.log" 2>&1) \
      || { tail -n 30 "$work/bytesink.log" >&2; fail "bytesink.dll in the test runtime"; }
    echo "bytesink.dll: $(grep -c '^\[       OK \]' "$work/bytesink.log") module tests passed in the test runtime"
  fi
fi

if has sweeptri-points.exe; then
  mkdir -p "$WINEPREFIX/drive_c/survey"
  # The survey's x and y; its third column is the height.
  awk '{ print $1, $2 }' "$src/examples/survey/survey_points.txt" \
    >"$WINEPREFIX/drive_c/survey/survey_points.txt"
  (cd "$WINEPREFIX/drive_c/survey" &&
     run "$winroot\\sweeptri-points.exe" 'C:\survey\survey_points.txt' 'C:\survey\rows.txt') \
    || fail "sweeptri-points.exe exited with $?"
  n=$(grep -c . "$src/examples/survey/survey_points.txt")
  rows=$WINEPREFIX/drive_c/survey/rows.txt
  [ -s "$rows" ] || fail "sweeptri-points.exe wrote no rows"
  # Each row is three distinct point indices from 1 to n; a triangulation
  # of n points has fewer than 2n triangles.
  awk -v n="$n" '
    { sub(/\r$/, "") }
    NF != 3 || $1 == $2 || $1 == $3 || $2 == $3 { bad = 1 }
    { for (i = 1; i <= 3; i++) if ($i !~ /^[0-9]+$/ || $i < 1 || $i > n) bad = 1 }
    END { if (bad || NR < n / 2 || NR >= 2 * n) { print "bad rows: " NR " for " n " points"; exit 1 } }
  ' "$rows" || fail "sweeptri-points.exe rows"
  echo "sweeptri-points.exe: $(wc -l <"$rows") triangles of $n points"
fi

[ -n "${REMCALC_CATALOG:-}" ] || fail "REMCALC_CATALOG is not set"
# fileName and first example workspace of each registered client.
mapfile -t clients < <(/usr/bin/python3 -c '
import json, sys
for c in json.load(open(sys.argv[1]))["clients"]:
    print(c["fileName"] + "\t" + (c["examples"] or [""])[0])
' "$REMCALC_CATALOG")
[ ${#clients[@]} -gt 0 ] || fail "no client in $REMCALC_CATALOG"
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
# In a process group of its own, so that its PHP workers stop with it.
setsid bash "$src/tests/server/run-server.sh" "$port" >"$work/server.log" 2>&1 &
server_pid=$!
up=
for _ in $(seq 100); do
  /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/wsdl/rpc-encoded/normal', timeout=1)" 2>/dev/null && { up=1; break; }
  sleep 0.1
done
[ -n "$up" ] || fail "the calculation server did not start: $(cat "$work/server.log")"

# A workspace with an example job, as the host leaves it.
job() {
  local ws=$WINEPREFIX/drive_c/work/$1
  mkdir -p "$ws"
  cp "$2/TXT.txt" "$2/TEMPORAL" "$ws/"
  echo "$ws"
}
for entry in "${clients[@]}"; do
  exe=${entry%%$'\t'*}
  example=${entry#*$'\t'}
  has "$exe" || fail "$exe is not in the package"
  [ -n "$example" ] || fail "$exe has no example workspace"
  ws=$(job "served-$exe" "$example")
  (cd "$ws" && run "$winroot\\$exe" "http://127.0.0.1:$port/wsdl/rpc-encoded/normal") || true
  [ -f "$ws/end.txt" ] || fail "$exe served run: no end.txt"
  head -c 16 "$ws/TEMPORAL" | grep -q '^error' && fail "$exe served run: $(head -1 "$ws/TEMPORAL")"
  cmp -s "$ws/TEMPORAL" "$example/TEMPORAL" && fail "$exe served run: TEMPORAL unchanged"
  echo "$exe (server): $(tr -d '\r' <"$ws/TEMPORAL" | head -3 | tr '\n' ' ')"
done

entry=${clients[0]}
exe=${entry%%$'\t'*}
closed=$(free_port)
ws=$(job "unreachable-$exe" "${entry#*$'\t'}")
(cd "$ws" && run "$winroot\\$exe" "http://127.0.0.1:$closed/wsdl/rpc-encoded/normal") || true
[ -f "$ws/end.txt" ] || fail "unreachable run: no end.txt"
[ "$(grep -c '' "$ws/TEMPORAL")" -eq 1 ] || fail "unreachable run: TEMPORAL is not one line"
tr -d '\r\n' <"$ws/TEMPORAL" | grep -q '^error interno .* faultcode= faultstring= faultactor= detail=$' \
  || fail "unreachable run: $(cat "$ws/TEMPORAL")"
echo "$exe (no server): $(tr -d '\r' <"$ws/TEMPORAL")"
echo "package: all checks passed"
