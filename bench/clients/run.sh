#!/usr/bin/env bash
# run.sh BUILD_DIR: times remcalc-TLS and remcalc (ISO_KRIGEADO) with 10^5 and
# 10^6 elements against a prepared-reply loopback server, beside python3-zeep
# making the same call, and prints the figures. See bench.py.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec /usr/bin/python3 "$here/bench.py" "${1:-build}"
