#!/usr/bin/env bash
# repeat_main_window.sh [BUILD [N]]: the main-window end-to-end test N times
# (default 30) in a row on BUILD (default build/default), each on a fresh
# virtual display, while two busy loops keep both processors busy: one line
# per run, then how many failed. Runs on after a failure, to tell a rare
# hang from a steady one. Not part of the test command.
set -uo pipefail
source "$(dirname "$0")/stress_lib.sh"

build=${1:-$REPO/build/default}
runs=${2:-30}
[[ -f "$build/CTestTestfile.cmake" ]] || {
  echo "no build in $build"
  exit 2
}

start_busy
echo "two busy loops (pids ${BUSY_PIDS[*]}); logs in $STRESS_LOGS"
failed=0
for i in $(seq "$runs"); do
  # ctest's own limit for this test, so that a hang ends the run as there.
  timed_run "main_window run $i/$runs" timeout 300 bash "$REPO/scripts/with-xvfb.sh" \
    bash "$REPO/tests/e2e/main_window_e2e.sh" "$build" || failed=$((failed + 1))
done
echo "$failed of $runs runs failed"
((failed == 0))
