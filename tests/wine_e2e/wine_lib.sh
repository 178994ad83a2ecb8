# Shared steps of the Windows program's end-to-end tests, on top of the
# Linux ones' (tests/e2e/e2e_lib.sh): the program folder staged from the
# Windows build and its programs run under Wine (scripts/wine-run.sh) on the
# X display, where xdotool drives their windows and the Linux build's tools
# (varnel-screenshot, varnel-colour-trace) watch them from outside.
# Arguments: the Linux build (for its tools), then the Windows build.
# shellcheck shell=bash

WINE_BUILD_DIR=${2:?Windows build directory}
WINE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$WINE_ROOT/tests/e2e/e2e_lib.sh"

for tool in screenshot/varnel-screenshot screenshot/varnel-colour-trace; do
  if [[ ! -x "$E2E_BUILD_DIR/tools/$tool" ]]; then
    echo "SKIP: no $E2E_BUILD_DIR/tools/$tool (build the default preset first)"
    exit 77
  fi
done
command -v wine >/dev/null || { echo "SKIP: Wine is not installed"; exit 77; }
# shellcheck disable=SC2034  # read by session_lib.sh
TRACE_TOOL="$E2E_BUILD_DIR/tools/screenshot/varnel-colour-trace"

# Programs under Wine are not children of the wrapper that started them once
# it is killed: they are ended by their path, which is their command line.
WINE_FOLDERS=()
wine_cleanup() {
  local folder
  for folder in "${WINE_FOLDERS[@]}"; do pkill -KILL -f "^$folder/" 2>/dev/null; done
  e2e_cleanup
}
trap wine_cleanup EXIT

# wine_stage DIR: lays out the Windows program folder in DIR.
wine_stage() {
  cmake --install "$WINE_BUILD_DIR" --prefix "$1" >/dev/null || fail "install into $1"
  WINE_FOLDERS+=("$1")
}

# wine_run PROGRAM [ARG...]: runs a Windows program to its end.
wine_run() {
  bash "$WINE_ROOT/scripts/wine-run.sh" "$@"
}

# wine_start DIR [PROGRAM [ARG...]]: starts DIR/varnel.exe (or DIR/PROGRAM)
# under Wine in the background; sets STARTED_PID, whose status is the
# program's, and STARTED_OUT to the file that gets what it printed once it
# ended.
wine_start() {
  STARTED_OUT="$E2E_TMP/out.$$.$RANDOM"
  wine_run "$1/${2:-varnel.exe}" "${@:3}" >"$STARTED_OUT" 2>&1 &
  STARTED_PID=$!
  E2E_PIDS+=("$STARTED_PID")
}

# wine_server_restart: ends the prefix's Wine server (and with it Wine's
# desktop process) and waits for it, so that the next program starts one
# anew. The desktop stays on the X display it started on, with that
# screen's size: a test on a screen of its own needs one of its own, and so
# do the tests after it. A server that was running is started again, kept
# running as the test command keeps it. (The prefix as scripts/wine-run.sh
# chooses it.)
wine_server_restart() {
  local prefix=${VARNEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-wine}
  if WINEPREFIX=$prefix wineserver -k 2>/dev/null; then
    WINEPREFIX=$prefix wineserver -w 2>/dev/null
    WINEPREFIX=$prefix wineserver -p 2>/dev/null
  fi
  return 0
}

# wine_path PATH: the Windows name Wine gives a Linux path.
wine_path() {
  echo "Z:${1//\//\\}"
}

# wine_env VARIABLE: the value of a Windows environment variable in the
# prefix (LOCALAPPDATA, ProgramData, ...).
wine_env() {
  wine_run cmd /c echo "%$1%" | tr -d '\r'
}

# wine_unix_path PATH: the Linux path of a Windows one in the prefix.
wine_unix_path() {
  realpath -m "$(wine_run winepath -u "$1" | tr -d '\r')"
}
