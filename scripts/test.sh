#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the unit
# and program tests, the fuzzers for a bounded time, and the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

bash scripts/build.sh default
ctest --preset default -j "$(nproc)"

bash scripts/build.sh fuzz
bash scripts/fuzz.sh "${VARNEL_FUZZ_SECONDS:-60}"

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$(nproc)"
