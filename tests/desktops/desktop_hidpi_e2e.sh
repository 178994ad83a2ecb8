#!/usr/bin/env bash
# desktop_hidpi_e2e.sh BUILD sway-wayland: natively on Wayland, under sway
# with an output of scale 2, the main window is the 640x480 of the usual
# density in the compositor's points and shows 1280x960 pixels of its own:
# the skin of the window on a plain X server doubled pixel for pixel, its
# text from the font at twice the size. Start, clicked where it shows, plays
# a session whose display covers the screen as at scale 1.
set -uo pipefail
# A screen of its own, twice as large as the desktops' usual one.
# shellcheck disable=SC2034  # read by e2e_lib.sh
E2E_SCREEN=2048x1536x24
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/../e2e/session_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
# shellcheck disable=SC2034  # read by desktop_session_lib.sh
SHOTS_NAME="$2.hidpi"
source "$(dirname "$0")/desktop_session_lib.sh"

app="$E2E_TMP/app"
stage_short_course short "Кратко"

# The usual density: the program on the plain X server, before the desktop.
start "$app"
win=$(wait_window "$MAIN") || exit 1
wait_painted "$win"
settled_shot "$E2E_TMP/one.png" "$win"
click_at "$win" "$START_X" "$EXIT_Y"
expect_exit "$STARTED_PID" 0 "Exit on the plain X server"

# shellcheck disable=SC2034  # read by desktop_lib.sh
DESKTOP_SIZE=2048x1536 DESKTOP_SCALE=2
start_desktop "$DESKTOP_NAME"
start_main_window
read -r _ _ w h < <(window_rect "$MAINWIN")
[[ "$w $h" == "640 480" ]] || fail "the main window is ${w}x${h} of sway's points, expected 640x480"
compare_doubled() {
  local px py pw ph
  read -r px py pw ph < <(window_pixels "$MAINWIN") &&
    screen_shot "$E2E_TMP/screen.png" &&
    crop_shot "$E2E_TMP/screen.png" "$E2E_TMP/two.png" "$px" "$py" "$pw" "$ph" &&
    "$PY" "$E2E_LIB_DIR/same_skin.py" --scale 2 "$E2E_TMP/one.png" "$E2E_TMP/two.png" \
      >"$E2E_TMP/same-skin.txt"
}
if ! eventually "$E2E_TIMEOUT" compare_doubled; then
  cp "$E2E_TMP/one.png" "$E2E_TMP/two.png" "$SHOTS/"
  fail "the window's 1280x960 pixels are not the 640x480 window doubled" \
    "(pictures in $SHOTS): $(cat "$E2E_TMP/same-skin.txt")"
fi
echo "against the 640x480 window doubled: $(head -n 1 "$E2E_TMP/same-skin.txt")"
kill "$PID"
expect_exit "$PID" 0 "SIGTERM"

# Start twice, where the button shows: the session covers the screen and
# ends by itself, and so does the program.
open_course short
wait_covered "a session at output scale 2"
wait_exit "$PID" $((30 + E2E_TIMEOUT))
[[ $EXIT_STATUS == 0 ]] || fail "the program ended with $EXIT_STATUS after its session"
echo "PASS"
