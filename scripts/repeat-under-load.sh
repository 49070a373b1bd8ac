#!/usr/bin/env bash
# Runs a command again and again with every core kept busy, for faults that
# show only on a loaded machine (a hang, a window left undrawn):
#   scripts/repeat-under-load.sh RUNS LIMIT_S COMMAND [ARG...]
# Each run gets LIMIT_S seconds of wall time; a run still going then counts
# as hung and is ended. One busy loop per core runs meanwhile, and they end
# with the script. Prints one line per run that did not pass, then the
# counts; the exit status is 0 only when every run passed.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 RUNS LIMIT_S COMMAND [ARG...]" >&2
  exit 2
fi
runs=$1
limit=$2
shift 2

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${busy[@]}" 2>/dev/null
}
trap stop_busy EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done

log=$(mktemp)
passed=0
hung=0
failed=0
for run in $(seq "$runs"); do
  timeout --kill-after=10 "$limit" "$@" >"$log" 2>&1
  status=$?
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
  elif [ $status -eq 124 ] || [ $status -eq 137 ]; then
    hung=$((hung + 1))
    echo "run $run: still running after ${limit} s (hung); last lines:"
    tail -n 5 "$log" | sed 's/^/  /'
  else
    failed=$((failed + 1))
    echo "run $run: exit status $status; last lines:"
    tail -n 15 "$log" | sed 's/^/  /'
  fi
done
rm -f "$log"
echo "$passed of $runs runs passed, $hung hung, $failed failed, with ${#busy[@]} busy loops"
[ $passed -eq "$runs" ]
