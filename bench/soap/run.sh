#!/usr/bin/env bash
# bench/soap/run.sh BUILD_DIR: the SOAP component's envelope micro-benchmark
# (request building and response decoding with 10^6 doubles).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bench="$build/clients/soap/soap_envelope_bench"
if [ ! -x "$bench" ]; then
  echo "soap_envelope_bench not built (needs Google Benchmark and OROVELA_BUILD_BENCHMARKS=ON)"
  exit 0
fi
"$bench"
