#!/usr/bin/env bash
# stress_e2e.sh [DEFAULT_BUILD [ASAN_BUILD]]: the end-to-end tests while two
# busy loops keep both processors busy, as other work does on a shared
# machine: STRESS_RUNS (default 5) runs in a row on the optimised build
# (default build/default), then as many on the sanitizer build (default
# build/asan); "-" for a build leaves it out. One line per run; stops at the first
# failure, with the failing run's log. Not part of the test command: it
# takes a quarter of an hour or more.
set -uo pipefail
source "$(dirname "$0")/stress_lib.sh"

default_build=${1:-$REPO/build/default}
asan_build=${2:-$REPO/build/asan}
runs=${STRESS_RUNS:-5}

# e2e_runs BUILD KIND [ENV...]: the runs on one build.
e2e_runs() {
  local build=$1 kind=$2 i
  shift 2
  [[ -f "$build/CTestTestfile.cmake" ]] || {
    echo "$kind: no build in $build (bash scripts/build.sh $kind)"
    exit 2
  }
  for i in $(seq "$runs"); do
    timed_run "$kind run $i/$runs" env "$@" bash "$REPO/scripts/with-xvfb.sh" \
      ctest --test-dir "$build" -R '^e2e\.' --output-on-failure || {
      echo "stopped at the first failure; logs in $STRESS_LOGS"
      exit 1
    }
  done
}

start_busy
echo "two busy loops (pids ${BUSY_PIDS[*]}); logs in $STRESS_LOGS"
[[ $default_build == - ]] || e2e_runs "$default_build" default
if [[ $asan_build != - ]]; then
  # As the test command runs the sanitizer build.
  e2e_runs "$asan_build" asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$REPO/tests/lsan.supp"
fi
echo "all runs passed"
