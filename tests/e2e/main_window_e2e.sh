#!/usr/bin/env bash
# The real program in a staged folder on X: --help and --version, its one
# main window, a second copy refused, the start-up failures of a missing or
# broken resource library (and the session ending while such a box is up),
# the lists and the buttons reached from the keyboard, and Exit.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
app="$E2E_TMP/app"
stage "$app"

# Without a display: one line saying so and status 1 at once, before the
# guard is claimed or any file is touched.
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing "$app")
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$app/varnel" >/dev/null 2>"$E2E_TMP/no-display.err"
status=$?
[[ $status == 1 ]] || fail "without a display: exit status $status, expected 1"
grep -q '^varnel: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set' \
  "$E2E_TMP/no-display.err" || fail "without a display it said: $(cat "$E2E_TMP/no-display.err")"
[[ $(listing "$app") == "$before" ]] || fail "without a display the program folder changed"

# --help and --version answer on stdout and end with 0, needing no display
# and touching no file. The staged copy is portable: its data lives beside it.
# answer ARGUMENT [VARIABLE...]: runs the program with the argument and
# without those variables in its environment; its stdout in ANSWER.
answer() {
  local unset=() name
  for name in "${@:2}"; do unset+=(-u "$name"); done
  env "${unset[@]}" timeout "$E2E_TIMEOUT" "$app/varnel" "$1" \
    >"$E2E_TMP/answer.out" 2>"$E2E_TMP/answer.err"
  status=$?
  [[ $status == 0 ]] || fail "$1: exit status $status, expected 0"
  [[ ! -s "$E2E_TMP/answer.err" ]] || fail "$1 said on stderr: $(cat "$E2E_TMP/answer.err")"
  ANSWER=$(cat "$E2E_TMP/answer.out")
}
help_said() {
  grep -qxF 'usage: varnel [--help | --version]' <<<"$ANSWER" &&
    grep -qxF "sessions log (sessions.jsonl) are in $app" <<<"$ANSWER" &&
    grep -qF 'varnel(1)' <<<"$ANSWER"
}
answer --help DISPLAY WAYLAND_DISPLAY
help_said || fail "--help said: $ANSWER"
answer --version DISPLAY WAYLAND_DISPLAY
[[ $ANSWER =~ ^varnel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $ANSWER"
[[ $(listing "$app") == "$before" ]] || fail "--help or --version changed the program folder"

# The start-up failures of the resource library.
library_failures stage start

# The session ending (SIGTERM at logout) while a box is up ends the box and
# the program.
start "$BROKEN"
pid=$STARTED_PID
wait_window 'Ошибка запуска' >/dev/null
kill -TERM "$pid"
expect_exit "$pid" 0 "SIGTERM with a box up"

# The main window: one, 640x480, centred on the 1024x768 screen.
start "$app"
first=$STARTED_PID
win=$(wait_window "$MAIN") || exit 1
sleep 0.3
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected exactly one main window"
read -r x y w h < <(geometry "$win")
[[ "$w $h" == "640 480" ]] || fail "main window is ${w}x${h}, expected 640x480"
[[ "$x $y" == "192 144" ]] || fail "main window at $x,$y, expected centred at 192,144"

# --help does not claim the guard the first copy holds: it answers as before
# and shows no box.
answer --help
help_said || fail "--help beside a running copy said: $ANSWER"
[[ $(count_windows 'Error') == 0 ]] || fail "--help beside a running copy showed a box"

# A second copy shows its box and ends; the first runs on. Any argument but
# those two changes nothing.
start "$app" --frobnicate
second=$STARTED_PID
box=$(wait_window 'Error') || exit 1
press "$box" Return
expect_exit "$second" 0 "the second copy"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected still exactly one main window"

# The keyboard, as a new user tries it: Down on the course list (which has
# the keys at first), Tab to the entries, Down there. Each changes what the
# window shows: the course and its status, the focus frame, the entry.
shot() {
  "$app/tools/varnel-screenshot" "$@" || fail "screenshot $1"
}
# changes_on KEY WHAT: presses the key and waits for the picture to change.
changes_on() {
  settled_shot "$E2E_TMP/before.png" "$win"
  press "$win" "$1"
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    shot "$E2E_TMP/after.png" "$win"
    cmp -s "$E2E_TMP/before.png" "$E2E_TMP/after.png" || return 0
    sleep 0.1
  done
  fail "$2 changed nothing in the main window"
}
changes_on Down "Down on the course list"
changes_on Tab "Tab to the entries"
changes_on Down "Down on the entries"
changes_on Tab "Tab to Start, which shows the focus"

# Exit in the list view ends the program.
wait_painted "$win"
click_at "$win" $((81 + 65)) $((444 + 12))
expect_exit "$first" 0 "Exit"
echo "PASS"
