#!/usr/bin/env bash
# Configures and builds one preset (default when none is named); `windows`
# cross-builds the Windows program with MinGW-w64 and lays out its program
# folder in build/windows/program (varnel.exe, dll\datares.dll, varnel.ini,
# IN\ with the sample courses).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# The cross compiler and Wine, on a fresh machine.
if [ "$preset" = windows ]; then bash scripts/deps.sh; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
if [ "$preset" = windows ]; then
  cmake --install build/windows --prefix build/windows/program >/dev/null
  echo "build: the Windows program folder is build/windows/program"
fi
