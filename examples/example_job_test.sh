#!/usr/bin/env bash
# example_job_test.sh BUILD_DIR
# Runs the example job (examples/run-example.sh) and checks that it succeeds
# and that no process it started is left once it has returned: every
# process of the job carries a marker in its environment, which survives
# new sessions and process groups, so a leftover is found whatever it did
# to detach.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
marker="OROVELA_EXAMPLE_JOB=$$-$RANDOM-$(date +%s%N)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! env "$marker" bash "$here/run-example.sh" "$build" >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: the example job failed" >&2
  exit 1
fi
left=()
for environ in /proc/[0-9]*/environ; do
  if grep -qaF -- "$marker" "$environ" 2>/dev/null; then
    pid=${environ#/proc/}
    pid=${pid%/environ}
    left+=("$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
  fi
done
if [ ${#left[@]} -gt 0 ]; then
  printf 'FAIL: left running after the example job: %s\n' "${left[@]}" >&2
  for entry in "${left[@]}"; do kill -KILL "${entry%% *}" 2>/dev/null; done
  exit 1
fi
grep -c '^== ' "$log" | xargs printf 'example job: %s sections, no process left\n'
