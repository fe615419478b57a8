#!/usr/bin/env bash
# examples/run-example.sh BUILD_DIR
# The example job: starts the example calculation service on loopback, runs
# every registered client program (BUILD_DIR/clients/clients.json) on each
# of its example workspaces (clients/<folder>/example*/) the way the host does (the
# workspace's TXT.txt and TEMPORAL in the working directory, the service
# description's location as the command line), shows the resulting TEMPORAL,
# then triangulates the example survey points with sweeptri inside Octave
# and saves a picture of the mesh, and finally runs helpboot on a throw-away
# installation, answering its dialog on a private X server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$build/example-output"
rm -rf "$out"
mkdir -p "$out"

catalog="$build/clients/clients.json"
[ -f "$catalog" ] || { echo "run-example.sh: $catalog is missing (build first)" >&2; exit 1; }

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The server and its PHP workers run in a process group of their own, which
# is stopped as a whole when the job ends, however it ends.
setsid bash "$root/tests/server/run-server.sh" "$port" >"$out/server.log" 2>&1 &
server_pid=$!
stop_server() {
  kill -- "-$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
up=
for _ in $(seq 100); do
  if /usr/bin/python3 -c "import urllib.request,sys; urllib.request.urlopen('http://127.0.0.1:$port/wsdl/rpc-encoded/normal', timeout=1)" 2>/dev/null; then
    up=1
    break
  fi
  sleep 0.1
done
[ -n "$up" ] || { echo "run-example.sh: the calculation server did not start:" >&2; cat "$out/server.log" >&2; exit 1; }
wsdl="http://127.0.0.1:$port/wsdl/rpc-encoded/normal"
echo "Example calculation service: $wsdl"
echo

# Every registered client on each of its example workspaces.
mapfile -t jobs < <(/usr/bin/python3 -c '
import json, os, sys
for c in json.load(open(sys.argv[1]))["clients"]:
    for ws in c["examples"]:
        print("\t".join([c["program"], c["path"], c["folder"] + "-" + os.path.basename(ws), ws]))
' "$catalog")
for job in "${jobs[@]}"; do
  IFS=$'\t' read -r program binary name ws <<<"$job"
  [ -x "$binary" ] || { echo "run-example.sh: $program is not built" >&2; exit 1; }
  work="$out/clients/$name"
  mkdir -p "$work"
  cp "$ws/TXT.txt" "$ws/TEMPORAL" "$work/"
  echo "== $program ($name)"
  echo "-- TEMPORAL before:"
  tr -d '\r' <"$work/TEMPORAL" | sed 's/^/   /'
  (cd "$work" && env -u DISPLAY "$binary" "$wsdl")
  lines=$(wc -l <"$work/TEMPORAL")
  echo "-- TEMPORAL after ($lines lines; end.txt $( [ -f "$work/end.txt" ] && echo present || echo MISSING )):"
  # sed reads to the end: a head closing the pipe early would fail the job
  # under pipefail.
  tr -d '\r' <"$work/TEMPORAL" | sed -n '1,24s/^/   /p'
  [ "$lines" -le 24 ] || echo "   ... (the rest is in $work/TEMPORAL)"
  echo
done

echo "== sweeptri on the example survey points"
bash "$root/examples/survey/run.sh" "$build" "$out/survey"
echo
echo "== helpboot on a throw-away installation"
bash "$root/launcher/run-example.sh" "$build"
echo
echo "Outputs are in $out (the mesh picture: $out/survey/mesh.png;"
echo "the dialog: $out/helpboot/dialog.png)."
