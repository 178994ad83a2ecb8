# Shared steps of the stress runs of the end-to-end tests: two busy loops
# that keep both processors of a small machine busy, as other work does on a
# shared one, and a timed run of one command.
# shellcheck shell=bash

# The checkout, for the scripts that source this.
# shellcheck disable=SC2034
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
STRESS_LOGS=$(mktemp -d "${TMPDIR:-/tmp}/varnel-stress.XXXX")
BUSY_PIDS=()

stop_busy() {
  local pid
  for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${BUSY_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  BUSY_PIDS=()
}
# Also on failure and interruption: the loops must never outlive the script.
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT
trap 'stop_busy; exit 143' TERM

# start_busy: two processes that use a processor each for as long as the
# script runs.
start_busy() {
  yes >/dev/null &
  BUSY_PIDS+=($!)
  yes >/dev/null &
  BUSY_PIDS+=($!)
}

# timed_run NAME COMMAND...: runs the command with its output in a log of
# its own and prints "NAME: PASS in S s" or "NAME: FAIL (status) in S s" and
# the log's tail; returns the command's status.
timed_run() {
  local name=$1 log status start
  shift
  log="$STRESS_LOGS/$(tr -c 'A-Za-z0-9.-' _ <<<"$name").log"
  start=$SECONDS
  "$@" >"$log" 2>&1
  status=$?
  if ((status == 0)); then
    echo "$name: PASS in $((SECONDS - start)) s"
  else
    echo "$name: FAIL (status $status) in $((SECONDS - start)) s; log $log:"
    tail -n 40 "$log" | sed 's/^/    /'
  fi
  return "$status"
}
