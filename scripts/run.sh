#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, lays out the program folder in
# stage/ and runs the program from there. Without a display (no DISPLAY) it
# runs on a virtual X server, saves a screenshot of the main window and keeps
# running until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh default
stage="${VARNEL_STAGE:-$PWD/stage}"
cmake --install build/default --prefix "$stage" >/dev/null
echo "Program folder: $stage"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$stage/varnel"
fi
exec bash scripts/with-xvfb.sh bash scripts/show-program.sh "$stage" "$stage/main-window.png" --keep
