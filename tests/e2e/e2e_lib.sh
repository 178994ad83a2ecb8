# Shared steps of the end-to-end tests: a staged program folder, the program
# started in it, windows found and driven with xdotool.
# shellcheck shell=bash

E2E_BUILD_DIR=${1:?build directory}
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

if [[ -z "${DISPLAY:-}" ]]; then
  echo "SKIP: no X display (run the tests through scripts/with-xvfb.sh)"
  exit 77
fi

E2E_TMP=$(mktemp -d)
E2E_PIDS=()
e2e_cleanup() {
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# stage DIR: lays out the whole program folder in DIR.
stage() {
  cmake --install "$E2E_BUILD_DIR" --prefix "$1" >/dev/null || fail "install into $1"
}

# start DIR: starts the program in DIR in the background; sets STARTED_PID.
start() {
  "$1/varnel" >"$E2E_TMP/out.$$.$RANDOM" 2>&1 &
  STARTED_PID=$!
  E2E_PIDS+=("$STARTED_PID")
}

# windows TITLE: the ids of the mapped top-level windows with exactly this
# title. (xwininfo, since this xdotool cannot read UTF-8 titles of every
# window.)
windows() {
  windows_where "\"$1\":"
}

# wait_window TITLE: prints the id of the first mapped window with this title,
# waiting for it; fails after the timeout.
wait_window() {
  wait_window_where "\"$1\":" "window titled \"$1\""
}

# count_windows TITLE: how many mapped windows have this title now.
count_windows() {
  windows "$1" | wc -l
}

# press WINDOW KEY: gives the window the focus and presses the key. (Bounded:
# xdotool waits without limit for a focus that never comes.)
press() {
  timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" key "$2" ||
    fail "could not press $2 in window $1"
}

# wait_exit PID: waits for the program to end and sets EXIT_STATUS. (Not in
# a subshell: only this shell can collect its own child's status.)
wait_exit() {
  local pid=$1
  for _ in $(seq $((E2E_TIMEOUT * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  fail "process $pid did not end"
}

# expect_exit PID STATUS WHAT: waits for the end and checks its status.
expect_exit() {
  wait_exit "$1"
  [[ $EXIT_STATUS == "$2" ]] || {
    cat "$E2E_TMP"/out.* >&2 2>/dev/null
    fail "$3: exit status $EXIT_STATUS, expected $2"
  }
}

# geometry WINDOW: prints "X Y W H".
geometry() {
  local out x y w h
  out=$(xdotool getwindowgeometry "$1") || fail "no geometry for window $1"
  x=$(sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1/p' <<<"$out")
  y=$(sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\2/p' <<<"$out")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$out")
  h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$out")
  echo "$x $y $w $h"
}

# click_at WINDOW X Y: a left click at client coordinates of the window.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1
}

# wait_window_except TITLE ID: like wait_window, for a window other than ID
# (a message box may share its caption with the main window).
wait_window_except() {
  local id
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    id=$(windows "$1" | grep -vx "$2" | head -n 1)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "no second window titled \"$1\" appeared"
}

# windows_where PATTERN: the ids of the mapped top-level windows whose line in
# the window tree (title, class, size) matches this sed pattern: for windows
# without a title, or with one that depends on the locale.
windows_where() {
  local id
  xwininfo -root -tree 2>/dev/null |
    sed -n "s/^ *\(0x[0-9a-f]*\) .*$1.*/\1/p" |
    while read -r id; do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}

# wait_window_where PATTERN WHAT: like wait_window, by windows_where.
wait_window_where() {
  local id
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    id=$(windows_where "$1" | head -n 1)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "no $2 appeared"
}
