#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the unit,
# window and end-to-end tests (on a virtual X server), the Windows program's
# unit and end-to-end tests under Wine, the Debian package,
# the fuzzers for a bounded time, the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (but for the sessions under real desktops, which
# test how the desktops treat the windows, not the memory), and the display's
# stress test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The layers of the code, before anything is built.
python3 scripts/check-includes.py

bash scripts/build.sh default
bash scripts/with-xvfb.sh ctest --preset default -j "$(nproc)"

# The Windows program, cross-built from the same source, and its unit and
# end-to-end tests under Wine on a virtual X server (watched by the default
# build's tools), in a prefix of their own that is made fresh for this run
# and removed after it.
wine_dir=$(mktemp -d)
stop_wine() { WINEPREFIX="$wine_dir/prefix" wineserver -k 2>/dev/null || true; rm -rf "$wine_dir"; }
trap stop_wine EXIT
export VARNEL_WINEPREFIX="$wine_dir/prefix"
bash scripts/build.sh windows
# The prefix made (if the build did not need it) by a first program, and then
# one server for the tests' many programs at once, which otherwise race to
# start their own.
bash scripts/wine-run.sh build/windows/tools/varnel-course.exe --version
WINEPREFIX="$VARNEL_WINEPREFIX" wineserver -w
WINEPREFIX="$VARNEL_WINEPREFIX" wineserver -p
bash scripts/with-xvfb.sh ctest --preset windows -j "$(nproc)"
stop_wine
trap - EXIT
unset VARNEL_WINEPREFIX

# The Debian package as a user gets it: the release build, packaged and
# checked by lintian and the desktop validators. (The tests above unpacked and
# ran the default build's package.)
bash scripts/package.sh

bash scripts/build.sh fuzz
bash scripts/fuzz.sh "${VARNEL_FUZZ_SECONDS:-60}"

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  bash scripts/with-xvfb.sh ctest --preset asan -j "$(nproc)" -LE "desktop|package"

# The display's sessions on the real timer thread under ThreadSanitizer: only
# the stress test, which is what runs the two threads against each other.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target session_display_stress_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --preset tsan -R '^session_display_stress_tests\.'
