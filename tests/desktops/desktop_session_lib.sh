# A session under a desktop, seen on the screen: the program's main window
# found and clicked, the display covering the screen, the phases watched.
# Needs e2e_lib.sh, session_lib.sh and desktop_lib.sh first, the desktop's
# name as the script's second argument, and app set to the staged program
# folder once it is staged. Pictures of the screen at each step, and at a
# failure, are kept in BUILD/desktop-shots/DESKTOP/ (or SHOTS_NAME/).
# shellcheck shell=bash

DESKTOP_NAME=${2:?desktop name}
DESKTOP_TESTS=$(dirname "${BASH_SOURCE[0]}")
MAIN='Информационная терапия'
# The middles of Start, Add and Exit on the main window's 640x480 skin.
START_X=$((81 + 65))
START_Y=$((366 + 12))
ADD_Y=$((START_Y + 26))
EXIT_Y=$((START_Y + 3 * 26))
SHOTS=$(realpath -m "$E2E_BUILD_DIR/desktop-shots/${SHOTS_NAME:-$DESKTOP_NAME}")
need_pil
rm -rf "$SHOTS"
mkdir -p "$SHOTS"

# A failure also shows the screen and what the desktop printed.
eval "$(declare -f fail | sed '1s/^fail/e2e_fail/')"
fail() {
  if [[ -n "$DESKTOP" ]] && screen_shot "$SHOTS/failure.png"; then
    echo "screen at the failure: $SHOTS/failure.png" >&2
  fi
  if [[ -s "${DESKTOP_LOG:-}" ]]; then
    echo "--- $DESKTOP printed:" >&2
    tail -n 15 "$DESKTOP_LOG" >&2
  fi
  if [[ $DESKTOP == sway* ]]; then
    echo "--- sway's windows (id x y w h title):" >&2
    sway_views >&2
  fi
  e2e_fail "$@"
}

# stage_short_course NAME TITLE: stages the program in $app with one course
# alone, IN/NAME.dat4, whose phases of about 3 s make a session of about
# 10 s.
stage_short_course() {
  stage "$app"
  rm -f "$app"/IN/*
  course "$app/IN/$1.dat4" '{"kind": "short", "title": "'"$2"'",
    "entries": [{"name": "Сон", "session_count": 10,
                 "phases": [{"value": 5, "colour": 0}, {"value": 5, "colour": 512},
                            {"value": 5, "colour": 1024}]}]}'
}

# screen_colours PNG: "red green blue dark other total" pixel counts (of the
# picture shrunk 4 times each way, which keeps what matters and is faster):
# a phase colour (its figure's edges blended with black still count), black,
# and anything else (a desktop, a panel, the main window).
screen_colours() {
  "$PY" - "$1" <<'EOF'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB").reduce(4)
n = {"red": 0, "green": 0, "blue": 0, "dark": 0, "other": 0}
for count, (r, g, b) in im.getcolors(im.width * im.height):
    if max(r, g, b) < 24: n["dark"] += count
    elif g < 40 and b < 40: n["red"] += count
    elif r < 40 and b < 40: n["green"] += count
    elif r < 40 and g < 40: n["blue"] += count
    else: n["other"] += count
print(*n.values(), im.width * im.height)
EOF
}

# covered: whether the screen shows nothing but the display: black and phase
# colours, no desktop or window around it. Keeps the picture in
# $E2E_TMP/screen.png and its counts in RED GREEN BLUE OTHER.
covered() {
  local dark total
  screen_shot "$E2E_TMP/screen.png" || return 1
  read -r RED GREEN BLUE dark OTHER total < <(screen_colours "$E2E_TMP/screen.png")
  ((OTHER * 200 < total))
}

# painted_window ID: whether the window's part of the screen shows a picture
# of many colours (the main window's skin) rather than a blank one.
painted_window() {
  local x y w h
  read -r x y w h < <(window_pixels "$1") || return 1
  screen_shot "$E2E_TMP/screen.png" || return 1
  crop_shot "$E2E_TMP/screen.png" "$E2E_TMP/window.png" "$x" "$y" "$w" "$h" &&
    "$PY" -c 'import sys; from PIL import Image
sys.exit(0 if Image.open(sys.argv[1]).convert("RGB").getcolors(64) is None else 1)' \
      "$E2E_TMP/window.png"
}

window_changed() {
  local x y w h
  read -r x y w h < <(window_pixels "$1") || return 1
  screen_shot "$E2E_TMP/screen.png" || return 1
  crop_shot "$E2E_TMP/screen.png" "$E2E_TMP/now.png" "$x" "$y" "$w" "$h" &&
    ! cmp -s "$2" "$E2E_TMP/now.png"
}

# window_settled ID: whether two pictures of the window half a second apart
# are the same; keeps the last in $E2E_TMP/window.png.
window_settled() {
  local x y w h
  read -r x y w h < <(window_pixels "$1") || return 1
  screen_shot "$E2E_TMP/screen.png" &&
    crop_shot "$E2E_TMP/screen.png" "$E2E_TMP/settled.png" "$x" "$y" "$w" "$h" || return 1
  sleep 0.5
  screen_shot "$E2E_TMP/screen.png" &&
    crop_shot "$E2E_TMP/screen.png" "$E2E_TMP/window.png" "$x" "$y" "$w" "$h" &&
    cmp -s "$E2E_TMP/settled.png" "$E2E_TMP/window.png"
}

# skin_origin PNG: "X Y", where the skin begins in a picture of the main
# window: the first pixels that differ from the colour of its corner (black
# or the desktop's, around a skin smaller than the window).
skin_origin() {
  "$PY" -c 'import sys; from PIL import Image, ImageChops
im = Image.open(sys.argv[1]).convert("RGB")
box = ImageChops.difference(im, Image.new("RGB", im.size, im.getpixel((0, 0)))).getbbox()
print(*(box[:2] if box else (0, 0)))' "$1"
}

# start_main_window: starts the program and waits for its painted main
# window; sets PID, MAINWIN, and SKIN_X and SKIN_Y, where its skin begins.
start_main_window() {
  local x y w h
  start "$app"
  PID=$STARTED_PID
  MAINWIN=$(wait_shown "$MAIN") || exit 1
  eventually "$E2E_TIMEOUT" painted_window "$MAINWIN" || fail "the main window was never painted"
  read -r x y w h < <(window_rect "$MAINWIN")
  echo "main window at $x,$y ${w}x$h"
  # A tiling desktop makes the window larger than its skin, which then shows
  # somewhere in it with black around: buttons are found on the skin, once
  # the window shows the same twice in a row.
  eventually "$E2E_TIMEOUT" window_settled "$MAINWIN" || fail "the main window never settled"
  read -r SKIN_X SKIN_Y < <(skin_origin "$E2E_TMP/window.png")
  # In the window's points, as clicks are given.
  local k=1
  uses_sway && k=$DESKTOP_SCALE
  SKIN_X=$((SKIN_X / k)) SKIN_Y=$((SKIN_Y / k))
}

# open_course: starts the program, waits for its painted main window and
# presses Start twice (instructions, then the session), the second time once
# the first has shown; sets PID and MAINWIN.
open_course() {
  local x y w h
  start_main_window
  read -r x y w h < <(window_pixels "$MAINWIN")
  local start_x=$((START_X + SKIN_X)) start_y=$((START_Y + SKIN_Y))
  # The picture before the click with the pointer already there: some
  # compositors draw the pointer into the screen's pictures.
  point "$MAINWIN" "$start_x" "$start_y"
  sleep 0.5
  screen_shot "$SHOTS/$1-main-window.png"
  crop_shot "$SHOTS/$1-main-window.png" "$E2E_TMP/before.png" "$x" "$y" "$w" "$h"
  click "$MAINWIN" "$start_x" "$start_y"
  eventually "$E2E_TIMEOUT" window_changed "$MAINWIN" "$E2E_TMP/before.png" ||
    fail "the first Start press changed nothing in the main window"
  click "$MAINWIN" "$start_x" "$start_y"
}

# wait_covered WHAT: waits until the display covers the whole screen.
wait_covered() {
  eventually "$E2E_TIMEOUT" covered && return
  cp "$E2E_TMP/screen.png" "$SHOTS/not-covered.png"
  fail "$1: the display never covered the screen ($OTHER pixels of something else in $SHOTS/not-covered.png)"
}

# watch_phases: watches the session until the program has ended, at most the
# session's length plus the timeout, two ways: the centre of the screen read
# every few milliseconds (every desktop here shows on the virtual X server,
# the compositors in a window that fills it), which no phase escapes however
# busy the machine; and, each time that shows a phase's figure, a picture of
# the whole screen through the desktop's own means, which must show the
# display and nothing else. Sets SEEN to the colours the trace saw in order,
# squeezed ("rgb" when all went well), and SHOT_SEEN to those the pictures
# saw.
watch_phases() {
  local trace="$SHOTS/trace.txt" trace_pid where
  DISPLAY=$SCREEN_DISPLAY "$app/tools/varnel-colour-trace" "$trace" --at 512,384 \
    --for $((12 + E2E_TIMEOUT)) &
  trace_pid=$!
  E2E_PIDS+=("$trace_pid")
  screen_shot_command
  read -r SHOT_SEEN where < <("$PY" "$DESKTOP_TESTS/watch_phases.py" "$PID" \
    $((12 + E2E_TIMEOUT)) "$SHOTS" "$trace" "${SCREEN_SHOT[@]}")
  kill "$trace_pid" 2>/dev/null
  wait "$trace_pid"
  SEEN=$(traced_phases "$trace" | sed 's/@[0-9]*//g; s/ //g' | tr -s rgb)
  echo "trace: $(traced_phases "$trace" | tr ' ' '\n' |
    awk -F@ '!seen[$1]++ { printf "%s from %s ms, ", $1, $2 }')$(tail -n 1 "$trace")"
  echo "pictures of the screen: $SHOT_SEEN"
  [[ $where == covered ]] || fail "a phase showed with something else on the screen: $where"
}
