# Shared steps of the end-to-end tests: a staged program folder, the program
# started in it, windows found and driven with xdotool, and bounded waits for
# what the checks look at.
# shellcheck shell=bash

E2E_BUILD_DIR=${1:?build directory}
# Seconds any one wait may take. Generous: under the sanitizers, on a machine
# whose processors other work keeps busy, a window can take many seconds to
# come; a wait that succeeds returns at once all the same.
E2E_TIMEOUT=${E2E_TIMEOUT:-60}
# PIL lives in the system interpreter (python3-pil), not in a user one.
PY=/usr/bin/python3

if [[ -z "${DISPLAY:-}" ]]; then
  echo "SKIP: no X display (run the tests through scripts/with-xvfb.sh)"
  exit 77
fi

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A test that needs a screen of another size sets E2E_SCREEN (WxHxDEPTH)
# before it sources this file: it then runs again on a virtual X server of
# that size of its own.
if [[ -n "${E2E_SCREEN:-}" && "${E2E_ON_SCREEN:-}" != "$E2E_SCREEN" ]]; then
  export E2E_ON_SCREEN=$E2E_SCREEN
  VARNEL_XVFB_SCREEN=$E2E_SCREEN exec bash "$E2E_LIB_DIR/../../scripts/with-xvfb.sh" \
    bash "$0" "$@"
fi

# The program lets one copy run per user on the whole machine (a name in the
# abstract socket namespace), so any other copy of the same user (a program
# left running, another checkout's tests) would stand in for the one under
# test, and the test would see the second copy's box instead. Each test runs
# in a network namespace of its own, which has abstract names of its own; the
# X server is still reached through its socket file (so only a local display
# qualifies: a forwarded one is reached over the network).
if [[ -z "${E2E_ISOLATED:-}" && "${DISPLAY:-}" == :* ]]; then
  export E2E_ISOLATED=1
  if unshare --net true 2>/dev/null; then
    exec unshare --net "$BASH" "$0" "$@"
  elif unshare --map-root-user --net true 2>/dev/null; then
    exec unshare --map-root-user --net "$BASH" "$0" "$@"
  fi
  echo "note: no namespace of its own: another copy of the program running now disturbs this test" >&2
fi

E2E_TMP=$(mktemp -d)
E2E_PIDS=()
# Bounded too: a program that hangs must not hold the test.
e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do
    eventually 10 ended "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# fail MESSAGE: ends the test; shows what the programs it started printed and
# which windows were up, so that a failure on CI can be read afterwards.
fail() {
  echo "FAIL: $*" >&2
  local out
  for out in "$E2E_TMP"/out.*; do
    [[ -s "$out" ]] || continue
    echo "--- a started program printed:" >&2
    tail -n 20 "$out" >&2
  done
  echo "--- windows shown:" >&2
  xwininfo -root -tree 2>/dev/null | grep '^ *0x.*"' | head -n 20 >&2
  exit 1
}

# eventually SECONDS COMMAND...: runs the command (in this shell) again and
# again until it succeeds (status 0) or SECONDS of the clock have passed
# (status 1). By the clock rather than by a count of tries: on a busy machine
# each try can take long.
eventually() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# stage DIR: lays out the whole program folder in DIR.
stage() {
  cmake --install "$E2E_BUILD_DIR" --prefix "$1" >/dev/null || fail "install into $1"
}

# start DIR [ARG...]: starts the program in DIR in the background; sets
# STARTED_PID, and STARTED_OUT to the file that gets what it prints.
start() {
  STARTED_OUT="$E2E_TMP/out.$$.$RANDOM"
  # PROGRAM_ENV: NAME=value words for the program alone (a locale the
  # machine may not have would turn the test's own tools to the C locale).
  env ${PROGRAM_ENV:-} "$1/varnel" "${@:2}" >"$STARTED_OUT" 2>&1 &
  STARTED_PID=$!
  E2E_PIDS+=("$STARTED_PID")
}

# windows_where PATTERN: the ids of the mapped top-level windows whose line in
# the window tree (title, class, size) matches this sed pattern: for windows
# without a title, or with one that depends on the locale. (xwininfo, since
# this xdotool cannot read UTF-8 titles of every window.)
windows_where() {
  local id
  xwininfo -root -tree 2>/dev/null |
    sed -n "s/^ *\(0x[0-9a-f]*\) .*$1.*/\1/p" |
    while read -r id; do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}

# windows TITLE: the ids of the mapped top-level windows with exactly this
# title.
windows() {
  windows_where "\"$1\":"
}

# count_windows TITLE: how many mapped windows have this title now.
count_windows() {
  windows "$1" | wc -l
}

# found_where PATTERN [EXCEPT]: whether a window matches (windows_where),
# other than EXCEPT; sets FOUND to the first.
found_where() {
  FOUND=$(windows_where "$1" | grep -vx "${2:-none}" | head -n 1)
  [[ -n "$FOUND" ]]
}

# wait_window_where PATTERN WHAT: prints the id of the first mapped window
# that matches, waiting for it; fails after the timeout.
wait_window_where() {
  eventually "$E2E_TIMEOUT" found_where "$1" || fail "no $2 appeared"
  echo "$FOUND"
}

# wait_window TITLE: like wait_window_where, by the exact title.
wait_window() {
  wait_window_where "\"$1\":" "window titled \"$1\""
}

# wait_window_except TITLE ID: like wait_window, for a window other than ID
# (a message box may share its caption with the main window).
wait_window_except() {
  eventually "$E2E_TIMEOUT" found_where "\"$1\":" "$2" ||
    fail "no second window titled \"$1\" appeared"
  echo "$FOUND"
}

# none_where PATTERN: whether no shown window matches.
none_where() {
  [[ -z $(windows_where "$1") ]]
}

# wait_gone TITLE [SECONDS]: waits until no window with this title is shown
# (at most SECONDS, by default the timeout); fails after that.
wait_gone() {
  eventually "${2:-$E2E_TIMEOUT}" none_where "\"$1\":" ||
    fail "the window titled \"$1\" is still shown"
}

# press WINDOW KEY: gives the window the focus and presses the key. (Bounded:
# xdotool waits without limit for a focus that never comes.)
press() {
  timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" key "$2" ||
    fail "could not press $2 in window $1"
}

# wait_exit PID [SECONDS]: waits for the program to end (at most SECONDS, by
# default the timeout) and sets EXIT_STATUS. (Not in a subshell: only this
# shell can collect its own child's status.)
wait_exit() {
  eventually "${2:-$E2E_TIMEOUT}" ended "$1" || fail "process $1 did not end"
  wait "$1"
  EXIT_STATUS=$?
}

ended() {
  ! kill -0 "$1" 2>/dev/null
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

# expect_centred WINDOW W H WHAT: the window is W x H and centred on the
# screen.
expect_centred() {
  local x y w h sw sh
  read -r x y w h < <(geometry "$1")
  read -r sw sh < <(xdotool getdisplaygeometry)
  [[ "$w $h" == "$2 $3" ]] || fail "$4: the window is ${w}x${h}, expected ${2}x${3}"
  [[ "$x $y" == "$(((sw - $2) / 2)) $(((sh - $3) / 2))" ]] ||
    fail "$4: the window is at $x,$y, not centred on the ${sw}x${sh} screen"
}

# click_at WINDOW X Y: a left click at client coordinates of the window.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1
}

# need_pil: fails unless the interpreter has PIL.
need_pil() {
  "$PY" -c 'import PIL' 2>/dev/null || fail "$PY with PIL is needed (package python3-pil)"
}

# shot OUT [WINDOW]: a picture of the screen or of one window.
shot() {
  "$E2E_BUILD_DIR/tools/screenshot/varnel-screenshot" "$@" || fail "screenshot $1"
}

# painted WINDOW: whether the window shows a picture of many colours now.
painted() {
  "$E2E_BUILD_DIR/tools/screenshot/varnel-screenshot" "$E2E_TMP/painted.png" "$1" 2>/dev/null &&
    "$PY" -c 'import sys; from PIL import Image
sys.exit(0 if Image.open(sys.argv[1]).convert("RGB").getcolors(16) is None else 1)' \
      "$E2E_TMP/painted.png"
}

# main_window_shown W H WHAT: waits for the main window of a program just
# started and its first paint, and checks that it is W x H and centred; its
# id in WIN.
main_window_shown() {
  WIN=$(wait_window 'Информационная терапия') || exit 1
  wait_painted "$WIN"
  expect_centred "$WIN" "$1" "$2" "$3"
}

# leave_main_window SCALE WHAT: Exit in the main window WIN, clicked where
# the button shows at that scale; the program STARTED_PID ends with 0.
leave_main_window() {
  click_at "$WIN" $(($1 * (81 + 65))) $(($1 * (444 + 12)))
  expect_exit "$STARTED_PID" 0 "$2: Exit"
}

# settled_shot PNG WINDOW: the window's picture once two in a row agree.
settled_shot() {
  local previous="$E2E_TMP/previous.png"
  shot "$previous" "$2"
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    shot "$1" "$2"
    cmp -s "$1" "$previous" && return 0
    cp "$1" "$previous"
    sleep 0.1
  done
  fail "the picture of window $2 never settled"
}

# expect_same_skin REFERENCE WINDOW SCALE WHAT: waits until the window
# shows the skin of the reference picture, scaled up SCALE times, in the same
# layout, its text apart (same_skin.py); fails keeping both pictures for a
# look. SAME_SKIN_SAID: what the comparison found.
expect_same_skin() {
  local reference=$1 win=$2 scale=$3 kept
  compare_skin() {
    shot "$E2E_TMP/same-skin.png" "$win"
    "$PY" "$E2E_LIB_DIR/same_skin.py" --scale "$scale" "$reference" "$E2E_TMP/same-skin.png" \
      >"$E2E_TMP/same-skin.txt"
  }
  need_pil
  if ! eventually "$E2E_TIMEOUT" compare_skin; then
    kept=$(mktemp -d "${TMPDIR:-/tmp}/varnel-same-skin.XXXX")
    cp "$reference" "$kept/reference.png"
    cp "$E2E_TMP/same-skin.png" "$kept/window.png"
    fail "$4 (pictures in $kept): $(cat "$E2E_TMP/same-skin.txt")"
  fi
  SAME_SKIN_SAID=$(head -n 1 "$E2E_TMP/same-skin.txt")
}

# wait_painted WINDOW: waits until the program has painted the window: a
# click before that may go nowhere.
wait_painted() {
  need_pil
  eventually "$E2E_TIMEOUT" painted "$1" || fail "window $1 was never painted"
}

# changed WINDOW PICTURE: whether the window shows something else than the
# picture.
changed() {
  "$E2E_BUILD_DIR/tools/screenshot/varnel-screenshot" "$E2E_TMP/now.png" "$1" 2>/dev/null &&
    ! cmp -s "$2" "$E2E_TMP/now.png"
}

# click_and_wait_change WINDOW X Y: clicks there and waits until the window
# shows something else than before the click.
click_and_wait_change() {
  shot "$E2E_TMP/before-click.png" "$1"
  click_at "$1" "$2" "$3"
  eventually "$E2E_TIMEOUT" changed "$1" "$E2E_TMP/before-click.png" ||
    fail "a click at $2,$3 changed nothing in window $1"
}

# press_and_wait_change WINDOW KEY: presses the key and waits until the
# window shows something else than before it.
press_and_wait_change() {
  shot "$E2E_TMP/before-press.png" "$1"
  press "$1" "$2"
  eventually "$E2E_TIMEOUT" changed "$1" "$E2E_TMP/before-press.png" ||
    fail "$2 changed nothing in window $1"
}

# wait_file FILE: waits until the file exists; fails after the timeout.
wait_file() {
  eventually "$E2E_TIMEOUT" test -e "$1" || fail "$1 did not appear"
}

# wait_file_gone FILE: waits until the file no longer exists; fails after the
# timeout.
wait_file_gone() {
  eventually "$E2E_TIMEOUT" test ! -e "$1" || fail "$1 is still there"
}

# choose_file PATH ARRIVED: waits for the desktop's file chooser (zenity, by
# its class: its title follows the desktop's language; its helper window is
# 10x10) and types PATH into it until the file ARRIVED exists or the chooser
# has closed. GTK drops keys for a while after the chooser has come, the
# longer the busier the machine (and the chooser, larger than the screen,
# cannot be read to see it settle): the whole path is typed again while the
# chooser stays open and nothing has arrived. (Ctrl+L opens the location
# field, which takes a whole path; Ctrl+A replaces what an earlier try left
# there.)
CHOOSER='("zenity" "Zenity")  [0-9]\{3,\}x'
choose_file() {
  local chooser try
  chooser=$(wait_window_where "$CHOOSER" "file chooser") || exit 1
  arrived_or_closed() {
    [[ -e "$1" ]] || none_where "$CHOOSER"
  }
  for try in 1 2 3 4 5; do
    timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$chooser" key ctrl+l sleep 0.3 \
      key ctrl+a type --delay 20 "$1" ||
      fail "could not type into the file chooser"
    sleep 0.3
    timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$chooser" key Return 2>/dev/null
    eventually $((try * 5)) arrived_or_closed "$2" && break
  done
  wait_file "$2"
}

# private_bus: a session bus of the test's own, ended with the test, as the
# programs' DBUS_SESSION_BUS_ADDRESS: only the stand-ins the test starts
# answer on it.
private_bus() {
  local pid
  pid=$(dbus-daemon --session --fork --print-pid=1 --address="unix:path=$E2E_TMP/bus") ||
    fail "no session bus could be started (package dbus-daemon)"
  E2E_PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/bus"
}

# title_of WINDOW: the window's title in UTF-8 (_NET_WM_NAME).
title_of() {
  xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# transient_for WINDOW OWNER: whether the window says it belongs to OWNER
# (WM_TRANSIENT_FOR), as a dialog tells the window manager whose it is.
transient_for() {
  local owner
  owner=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\)$/\1/p')
  [[ -n "$owner" ]] && ((owner == $2))
}

# belongs_to DIALOG OWNER TITLE WHAT: checks that the dialog is titled TITLE
# and transient for OWNER (the program may mark it so a moment after it has
# come).
belongs_to() {
  local title
  title=$(title_of "$1")
  [[ "$title" == "$3" ]] || fail "the $4 is titled \"$title\", not \"$3\""
  eventually "$E2E_TIMEOUT" transient_for "$1" "$2" ||
    fail "the $4 does not belong to the main window: $(xprop -id "$1" WM_TRANSIENT_FOR 2>&1)"
}

# library_failures STAGE START: a program folder without its resource
# library, then with one that is no PE file, laid out by STAGE and started by
# START (stage and start, or their Wine forms): each start shows the box
# "Ошибка запуска", says the same on stderr as one line, ends with status 0
# once it is answered, and makes no course folder. Leaves the broken folder
# in BROKEN.
library_failures() {
  local what pid box out text lines
  BROKEN="$E2E_TMP/broken"
  "$1" "$BROKEN"
  rm -rf "$BROKEN/dll/datares.dll" "$BROKEN/IN"
  for what in "a missing library" "an unloadable library"; do
    text='из'
    if [[ $what != "a missing library" ]]; then
      echo "not a library" >"$BROKEN/dll/datares.dll"
      text='Не удалось загрузить библиотеку ресурсов '
    fi
    "$2" "$BROKEN"
    pid=$STARTED_PID
    out=$STARTED_OUT
    box=$(wait_window 'Ошибка запуска') || exit 1
    press "$box" Return
    expect_exit "$pid" 0 "$what"
    [[ ! -e "$BROKEN/in" && ! -e "$BROKEN/IN" ]] || fail "$what: the course folder was created"
    # The box's caption and text, the library's path after the text (as
    # Linux or Windows spells it); Windows ends its lines with CR LF.
    lines=$(tr -d '\r' <"$out" | grep '^varnel: ')
    grep -qx "varnel: Ошибка запуска: $text.*[/\\]dll[/\\]datares\.dll" <<<"$lines" &&
      [[ $(wc -l <<<"$lines") == 1 ]] ||
      fail "$what: stderr said \"$(cat "$out")\", not the box's one line"
  done
}
