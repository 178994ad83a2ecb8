#!/usr/bin/env bash
# The Windows program under Wine: its main window beside the Linux
# program's (the same skin in the same layout), --help and --version beside
# it, a second copy refused, the start-up failures of a missing or broken
# resource library, and Exit.
set -uo pipefail
source "$(dirname "$0")/wine_lib.sh"

MAIN='Информационная терапия'
need_pil

# The start-up failures of the resource library.
library_failures wine_stage wine_start

# The Linux program's main window, for the picture to compare with. The
# pointer stays off both windows, whose buttons light up under it (an
# earlier test may have left it where Start comes).
linux="$E2E_TMP/linux"
stage "$linux"
xdotool mousemove 0 0
start "$linux"
pid=$STARTED_PID
win=$(wait_window "$MAIN") || exit 1
wait_painted "$win"
settled_shot "$E2E_TMP/linux.png" "$win"
click_at "$win" $((81 + 65)) $((444 + 12))
expect_exit "$pid" 0 "Exit on Linux"

# The Windows program's: one, 640x480, centred on the 1024x768 screen, with
# the sample courses and the same skin where there is no text.
app="$E2E_TMP/app"
wine_stage "$app"
xdotool mousemove 0 0
wine_start "$app"
first=$STARTED_PID
win=$(wait_window "$MAIN") || exit 1
wait_painted "$win"
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected exactly one main window"
read -r x y w h < <(geometry "$win")
[[ "$w $h" == "640 480" ]] || fail "main window is ${w}x${h}, expected 640x480"
[[ "$x $y" == "192 144" ]] || fail "main window at $x,$y, expected centred at 192,144"
# The same skin once the first paint has settled: the pictures agree but for
# text, whatever a slow first paint showed meanwhile.
expect_same_skin "$E2E_TMP/linux.png" "$win" 1 "the main window differs from the Linux program's"
echo "against the Linux program's main window: $SAME_SKIN_SAID"

# --help and --version answer on stdout with 0, though the program has no
# console of its own, and claim no guard: no box of a second copy. The
# staged copy is portable: its data lives beside it.
answer() {
  wine_run "$app/varnel.exe" "$1" >"$E2E_TMP/answer.out" 2>/dev/null
  status=$?
  [[ $status == 0 ]] || fail "$1: exit status $status, expected 0"
  ANSWER=$(tr -d '\r' <"$E2E_TMP/answer.out")
}
answer --help
grep -qxF 'usage: varnel [--help | --version]' <<<"$ANSWER" &&
  grep -qxF "sessions log (sessions.jsonl) are in $(wine_path "$app")" <<<"$ANSWER" ||
  fail "--help said: $ANSWER"
answer --version
[[ $ANSWER =~ ^varnel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $ANSWER"
[[ $(count_windows 'Error') == 0 ]] || fail "--help or --version showed a box"

# A second copy shows its box and ends; the first runs on. Any other
# argument changes nothing.
wine_start "$app" varnel.exe --frobnicate
second=$STARTED_PID
box=$(wait_window 'Error') || exit 1
press "$box" Return
expect_exit "$second" 0 "the second copy"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[[ $(count_windows "$MAIN") == 1 ]] || fail "expected still exactly one main window"

# Exit in the list view ends the program.
click_at "$win" $((81 + 65)) $((444 + 12))
expect_exit "$first" 0 "Exit"
echo "PASS"
