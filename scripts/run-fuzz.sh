#!/usr/bin/env bash
# scripts/run-fuzz.sh [SECONDS] [TARGET...]
#   Builds the libFuzzer programs in build-fuzz with clang-14 under
#   AddressSanitizer and UndefinedBehaviorSanitizer, then runs each target
#   (all of fuzz/CMakeLists.txt's by default; one of them not built is an
#   error) for SECONDS (default 30), all
#   at once, each over a temporary copy of its corpus and regression inputs.
#   Prints one line per target: executions, corpus units found in the run,
#   coverage, crashes. Inputs that crashed, hung or ran out of memory are
#   kept in a new directory of the run under the results directory, and
#   the script then exits 1.
#
#   Environment: OROVELA_FUZZ_BUILD (build directory, default build-fuzz),
#   OROVELA_FUZZ_RESULTS (results directory, default BUILD/fuzz-results),
#   OROVELA_FUZZ_RSS_MB (memory bound per target, default 2048),
#   OROVELA_FUZZ_TIMEOUT (seconds one input may take, default 10),
#   OROVELA_JOBS (parallel build jobs, default the processors, at most 8),
#   OROVELA_FUZZ_KEEP_GOING=1 (go on after a crash, in libFuzzer's fork
#   mode, keeping every crash input: for long campaigns).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-30}
shift || true
build=${OROVELA_FUZZ_BUILD:-$root/build-fuzz}
results=${OROVELA_FUZZ_RESULTS:-$build/fuzz-results}/$(date -u +%Y%m%dT%H%M%SZ)
rss_mb=${OROVELA_FUZZ_RSS_MB:-2048}
input_timeout=${OROVELA_FUZZ_TIMEOUT:-10}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
jobs=${OROVELA_JOBS:-$jobs}

for tool in clang-14 clang++-14; do
  command -v "$tool" >/dev/null || {
    echo "run-fuzz.sh: $tool is missing (scripts/dev.sh setup installs it)" >&2
    exit 2
  }
done

# The whole tree carries coverage instrumentation; only the fuzz programs
# link libFuzzer's driver.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DOROVELA_SANITIZE=ON -DOROVELA_BUILD_BENCHMARKS=OFF \
  -DOROVELA_FUZZ_LIBFUZZER=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers >/dev/null

# Every target fuzz/CMakeLists.txt declares is run: one the build left out
# (a library it needs is missing) fails the run rather than going unfuzzed.
mapfile -t declared < <(sed -n 's/^orovela_fuzz_target(\([A-Za-z0-9_]*\).*/\1/p' \
  fuzz/CMakeLists.txt | sort)
missing=()
for t in "${declared[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || missing+=("$t")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run-fuzz.sh: declared in fuzz/CMakeLists.txt but not built: ${missing[*]}" >&2
  exit 2
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${declared[@]}")
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz.sh: fuzz/CMakeLists.txt declares no fuzz targets" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orovela-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$results"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export OROVELA_FUZZ_SCRATCH=$work

keep_going=()
if [ "${OROVELA_FUZZ_KEEP_GOING:-0}" = 1 ]; then
  keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

pids=()
for t in "${targets[@]}"; do
  program=$build/fuzz/fuzz_$t
  [ -x "$program" ] || { echo "run-fuzz.sh: no fuzz program for '$t'" >&2; exit 2; }
  mkdir -p "$work/$t/corpus" "$results/$t"
  for dir in fuzz/corpus/$t fuzz/regressions/$t; do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f -exec cp {} "$work/$t/corpus/" \;
  done
  dict=()
  [ -f "fuzz/dictionaries/$t.dict" ] && dict=(-dict="$root/fuzz/dictionaries/$t.dict")
  # libFuzzer's own time limit ends the run; the outer one only guards
  # against a run that never ends.
  ( cd "$work/$t" &&
    timeout -k 10 $((seconds + 120)) "$program" -max_total_time="$seconds" \
      -rss_limit_mb="$rss_mb" -timeout="$input_timeout" -use_value_profile=1 \
      -print_final_stats=1 -artifact_prefix="$results/$t/" "${dict[@]}" \
      "${keep_going[@]}" \
      corpus \
      >"$results/$t.log" 2>&1 ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  log=$results/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -z "$execs" ] && execs=$(grep -ao '^#[0-9][0-9]*' "$log" | tail -1 | tr -d '#')
  found=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
  # Fork mode prints no final statistics: the corpus size stands in.
  [ -z "$found" ] && found="corpus:$(grep -ao 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  crashes=$(find "$results/$t" -type f | wc -l)
  printf 'fuzz %-16s executions %-10s new units %-6s coverage %-6s crashes %s\n' \
    "$t" "${execs:-?}" "${found:-?}" "${cov:-?}" "$crashes"
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    status=1
    echo "  exit status $rc; log $log; inputs kept in $results/$t/" >&2
    grep -m1 -E 'ERROR: |check failed|runtime error' "$log" | sed 's/^/  /' >&2 || true
  fi
done
exit $status
