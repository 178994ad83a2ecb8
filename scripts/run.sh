#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, lays out the program folder in
# stage/ and runs the program from there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh default
stage="${VARNEL_STAGE:-$PWD/stage}"
cmake --install build/default --prefix "$stage" >/dev/null
echo "Program folder: $stage"

# The window program joins here; until then show the staged courses.
"$stage/varnel-course" dump "$stage"/IN/*
