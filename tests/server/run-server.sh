#!/usr/bin/env bash
# run-server.sh PORT [STATE_DIR]
# Runs the calculation server in the foreground on 127.0.0.1:PORT until it is
# interrupted. The state (last call, generated descriptions) goes to
# STATE_DIR, or to a private temporary directory removed on exit.
#
# PHP's server runs its workers as child processes. With STATE_DIR this
# script becomes php itself (exec), so that whoever started it stops the
# server by its process id or process group; without, php runs in a
# process group of its own that this script stops, whole, on its way out.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
port=${1:?usage: run-server.sh PORT [STATE_DIR]}
# Several workers, so that a slow call does not hold up /last-call or the
# descriptions.
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
php=(php -d soap.wsdl_cache_enabled=0 -d serialize_precision=-1 -d precision=-1
     -d display_errors=stderr -d log_errors=0 -d variables_order=EGPCS
     -S "127.0.0.1:$port" "$here/router.php")
if [ -n "${2:-}" ]; then
  mkdir -p "$2"
  OROVELA_CALCSERVER_STATE=$(cd "$2" && pwd)
  export OROVELA_CALCSERVER_STATE
  exec "${php[@]}"
fi
OROVELA_CALCSERVER_STATE=$(mktemp -d)
export OROVELA_CALCSERVER_STATE
setsid "${php[@]}" &
php_pid=$!
# Stops the whole group and returns once none of it is left (PHP's workers
# take a moment to go), so that nothing outlives this script.
stop() {
  kill -- "-$php_pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 -- "-$php_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL -- "-$php_pid" 2>/dev/null || true
  wait "$php_pid" 2>/dev/null || true
  rm -rf "$OROVELA_CALCSERVER_STATE"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
wait "$php_pid"
