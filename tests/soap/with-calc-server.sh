#!/usr/bin/env bash
# with-calc-server.sh COMMAND [ARGS...]
# Runs COMMAND with CALC_SERVER_PORT naming a calculation server
# (tests/server) started for it on loopback, and stops the server after it.
# For test programs that cannot start the server themselves (Windows
# programs under Wine). The exit status is the command's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
python=${OROVELA_SYSTEM_PYTHON:-/usr/bin/python3}
tmp=$(mktemp -d)
mkfifo "$tmp/in"
"$python" "$here/../server/calcserver.py" <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
server=$!
# The server runs until its standard input closes: hold it open.
exec 3>"$tmp/in"
cleanup() {
  exec 3>&-
  wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 300); do
  [ -s "$tmp/out" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
read -r port _ <"$tmp/out" || true
if [ -z "${port:-}" ]; then
  echo "with-calc-server: the calculation server did not start:" >&2
  cat "$tmp/err" >&2
  exit 1
fi
CALC_SERVER_PORT=$port "$@"
