#!/usr/bin/env bash
# repeat_gl_tests.sh [ASAN_BUILD [N]]: the GL tests of sdl_tests N times
# (default 50) in a row on ASAN_BUILD (default build/asan), each case in a
# process of its own and with the sanitizers' options, as the test command
# runs them; one line per round, then how many failed. Not part of the test
# command: it shows that what third-party GL drivers keep never fails the
# leak check.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$repo/build/asan}
runs=${2:-50}
[[ -f "$build/CTestTestfile.cmake" ]] || {
  echo "no build in $build (bash scripts/build.sh asan)"
  exit 2
}
logs=$(mktemp -d)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$repo/tests/lsan.supp"
failed=0
for i in $(seq "$runs"); do
  if (cd "$build" && bash "$repo/scripts/with-xvfb.sh" ctest -R '^sdl_tests\.GlPresenterTest\.' \
    --output-on-failure) >"$logs/run$i.log" 2>&1; then
    echo "round $i/$runs: passed"
  else
    echo "round $i/$runs: FAILED (log: $logs/run$i.log)"
    failed=$((failed + 1))
  fi
done
echo "$failed of $runs rounds failed"
((failed == 0))
