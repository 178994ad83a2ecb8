#!/usr/bin/env bash
# The real program in a staged folder on X: its one main window, a second
# copy refused, the start-up failures of a missing or broken resource
# library, and Exit.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
app="$E2E_TMP/app"
stage "$app"

# A missing resource library: the box, and no course folder made.
broken="$E2E_TMP/broken"
stage "$broken"
rm -rf "$broken/dll/datares.dll" "$broken/IN"
start "$broken"
pid=$STARTED_PID
box=$(wait_window 'Ошибка запуска') || exit 1
press "$box" Return
expect_exit "$pid" 0 "a missing library"
[[ ! -e "$broken/in" && ! -e "$broken/IN" ]] || fail "the course folder was created without the library"

# A library that is no PE file.
echo "not a library" >"$broken/dll/datares.dll"
start "$broken"
pid=$STARTED_PID
box=$(wait_window 'Ошибка запуска') || exit 1
press "$box" Return
expect_exit "$pid" 0 "an unloadable library"

# The main window: one, 640x480, centred on the 1024x768 screen.
start "$app"
first=$STARTED_PID
win=$(wait_window "$MAIN") || exit 1
sleep 0.3
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected exactly one main window"
read -r x y w h < <(geometry "$win")
[[ "$w $h" == "640 480" ]] || fail "main window is ${w}x${h}, expected 640x480"
[[ "$x $y" == "192 144" ]] || fail "main window at $x,$y, expected centred at 192,144"

# A second copy shows its box and ends; the first runs on.
start "$app"
second=$STARTED_PID
box=$(wait_window 'Error') || exit 1
press "$box" Return
expect_exit "$second" 0 "the second copy"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected still exactly one main window"

# Exit in the list view ends the program.
wait_painted "$win"
click_at "$win" $((81 + 65)) $((444 + 12))
expect_exit "$first" 0 "Exit"
echo "PASS"
