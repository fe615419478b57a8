#!/usr/bin/env bash
# run-server.sh PORT [STATE_DIR]
# Runs the calculation server in the foreground on 127.0.0.1:PORT until it is
# interrupted. The state (last call, generated descriptions) goes to
# STATE_DIR, or to a private temporary directory removed on exit.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
port=${1:?usage: run-server.sh PORT [STATE_DIR]}
if [ -n "${2:-}" ]; then
  mkdir -p "$2"
  state=$(cd "$2" && pwd)
else
  state=$(mktemp -d)
  trap 'rm -rf "$state"' EXIT
fi
export OROVELA_CALCSERVER_STATE=$state
# Several workers, so that a slow call does not hold up /last-call or the
# descriptions.
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
php -d soap.wsdl_cache_enabled=0 -d serialize_precision=-1 -d precision=-1 \
    -d display_errors=stderr -d log_errors=0 -d variables_order=EGPCS \
    -S "127.0.0.1:$port" "$here/router.php"
