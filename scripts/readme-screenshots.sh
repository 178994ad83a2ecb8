#!/usr/bin/env bash
# Makes the pictures the README shows, from a fresh build, on a virtual X
# server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install build/default --prefix "$stage" >/dev/null
mkdir -p docs
bash scripts/with-xvfb.sh bash scripts/show-program.sh "$stage" "$PWD/docs/main-window.png"
# A figure frame, taken by the window test of a real session.
VARNEL_SCREENSHOT_DIR="$PWD/docs" bash scripts/with-xvfb.sh \
  build/default/tests/app/session_display_tests --gtest_filter='*CoversTheScreen*'
# The instructions, the splash and the code image, taken by the end-to-end
# test of a session.
VARNEL_SCREENSHOT_DIR="$PWD/docs" bash scripts/with-xvfb.sh \
  bash tests/e2e/session_e2e.sh build/default
# The texts of the spiritual-therapy entry, taken by the end-to-end test of
# the file commands.
VARNEL_SCREENSHOT_DIR="$PWD/docs" bash scripts/with-xvfb.sh \
  bash tests/e2e/file_commands_e2e.sh build/default
