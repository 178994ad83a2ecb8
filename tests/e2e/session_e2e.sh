#!/usr/bin/env bash
# One session from Start to the program's end, on the real program: the
# display and its phases, the date stamp, Escape and its question, an .arc4
# course's splash and code image, and a completed course deleted.
# With VARNEL_SCREENSHOT_DIR set, also saves the README's session pictures.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
# PIL lives in the system interpreter (python3-pil), not in a user one.
PY=/usr/bin/python3
"$PY" -c 'import PIL' 2>/dev/null || fail "$PY with PIL is needed (package python3-pil)"
SHOTS=${VARNEL_SCREENSHOT_DIR:-}
START_X=$((81 + 65))
START_Y=$((366 + 12))
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*

# Phases of 2 s (a value v lasts v - v/3 seconds) in red, green and blue.
PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'

# course FILE JSON: writes a course file from its JSON form.
course() {
  "$app/varnel-course" make - "$1" <<<"$2" || fail "could not make $1"
}

# dumped FILE EXPR: a value from the course's JSON dump, as Python sees it:
# c is the course, day(d) the calendar day of a stored date.
dumped() {
  "$app/varnel-course" dump --json "$1" | "$PY" -c '
import datetime, json, sys
c = json.load(sys.stdin)
def day(serial):  # days since 30.12.1899
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=int(serial))
today = datetime.date.today()
print(eval(sys.argv[1]))' "$2"
}

# expect_stamped FILE DONE: the first entry has DONE sessions, the last today.
expect_stamped() {
  local got
  got=$(dumped "$1" 'c["entries"][0]["done_count"]')
  [[ $got == "$2" ]] || fail "$1: $got sessions taken, expected $2"
  got=$(dumped "$1" 'day(c["entries"][0]["session_dates"][c["entries"][0]["done_count"] - 1]) == today')
  [[ $got == True ]] || fail "$1: the last session is not dated today"
}

# shot OUT [WINDOW]: a picture of the screen or of one window.
shot() {
  "$app/tools/varnel-screenshot" "$@" || fail "screenshot $1"
}

# colours PNG...: per picture one line "red green blue grey black total box":
# counts of nearly pure red, green and blue pixels, of neutral mid greys (the
# code image's digits, blended or not by the scaling) and of black, and the
# box x0,y0,x1,y1 around the green pixels ("-" without any).
colours() {
  "$PY" - "$@" <<'EOF'
import sys
from PIL import Image, ImageChops
for path in sys.argv[1:]:
    im = Image.open(path).convert("RGB")
    n = dict.fromkeys(("red", "green", "blue", "grey", "black"), 0)
    for count, (r, g, b) in im.getcolors(im.width * im.height):
        if r > 200 and g < 60 and b < 60: n["red"] += count
        elif g > 200 and r < 60 and b < 60: n["green"] += count
        elif b > 200 and r < 60 and g < 60: n["blue"] += count
        elif r == g == b and 64 <= r <= 192: n["grey"] += count
        elif max(r, g, b) < 16: n["black"] += count
    r, g, b = im.split()
    low = lambda v: 255 if v < 60 else 0
    green = ImageChops.multiply(ImageChops.multiply(g.point(lambda v: 255 if v > 200 else 0),
                                                    r.point(low)), b.point(low))
    box = green.getbbox()
    print(*n.values(), im.width * im.height, ",".join(map(str, box)) if box else "-")
EOF
}

# open_course DIR PRESSES [PICTURE]: starts the program in DIR and presses
# Start that many times (the session must not begin before the last); with
# PICTURE, the main window after the first press is saved there. Sets PID
# and MAINWIN.
open_course() {
  local i
  start "$1"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  sleep 0.5  # the first paint: a click before it may go nowhere
  for i in $(seq "$2"); do
    ((i == 1)) || [[ $(count_windows Monitor1) == 0 ]] ||
      fail "the session began after $((i - 1)) of $2 Start presses"
    click_at "$MAINWIN" "$START_X" "$START_Y"
    sleep 0.5
    if ((i == 1)) && [[ -n "${3:-}" ]]; then shot "$3" "$MAINWIN"; fi
  done
}

# record_session: pictures of the screen, one after another, until the
# display window has gone; prints their folder.
record_session() {
  local dir n=0
  dir=$(mktemp -d "$E2E_TMP/shots.XXXX")
  while [[ $(count_windows Monitor1) != 0 ]] && ((n < 400)); do
    "$app/tools/varnel-screenshot" "$dir/$(printf %03d $n).png" 2>/dev/null
    n=$((n + 1))
  done
  echo "$dir"
}

# expect_phases DIR: the pictures show the screen filled red, then green,
# then blue, in that order.
expect_phases() {
  local red green blue
  read -r red green blue < <(colours "$1"/*.png | awk -v t=100000 '
    !r && $1 > t { r = NR }  !g && $2 > t { g = NR }  !b && $3 > t { b = NR }
    END { print r + 0, g + 0, b + 0 }')
  ((red && green && blue)) || fail "phase colours seen at pictures red=$red green=$green blue=$blue (0: never)"
  ((red < green && green < blue)) || fail "phases out of order: red=$red green=$green blue=$blue"
}

# -------------------------------------------------------------------------
# A .dat4 session: the whole screen, the three phases, the end by itself,
# the date stamped.
course "$app/IN/health.dat4" "{\"kind\": \"short\", \"title\": \"Общее оздоровление\",
  \"entries\": [{\"name\": \"Печень\", \"session_count\": 10, \"session_dates\": [46000.5],
                 \"phases\": $PHASES, \"first_figure\": 4, \"last_figure\": 4}]}"
cp "$app/IN/health.dat4" "$E2E_TMP/health.dat4"

open_course "$app" 2 "${SHOTS:+$SHOTS/session-instructions.png}"
monitor=$(wait_window Monitor1) || exit 1
read -r x y w h < <(geometry "$monitor")
[[ "$x $y $w $h" == "0 0 1024 768" ]] || fail "the display window is at $x,$y ${w}x$h, not the whole screen"
shots=$(record_session)
expect_exit "$PID" 0 "a session that ended by itself"
expect_phases "$shots"
expect_stamped "$app/IN/health.dat4" 2

# -------------------------------------------------------------------------
# Escape, then No: nothing is written. Escape, then Yes: the session counts.
for answer in Escape Return; do
  cp "$E2E_TMP/health.dat4" "$app/IN/health.dat4"
  open_course "$app" 2
  monitor=$(wait_window Monitor1) || exit 1
  sleep 1.5
  press "$monitor" Escape
  # The question's caption is the main window's title.
  box=$(wait_window_except "$MAIN" "$MAINWIN") || exit 1
  [[ $(count_windows Monitor1) == 0 ]] || fail "the display is still shown with the question"
  press "$box" "$answer"
  expect_exit "$PID" 0 "a stopped session answered with $answer"
  if [[ $answer == Escape ]]; then
    cmp -s "$E2E_TMP/health.dat4" "$app/IN/health.dat4" ||
      fail "a stopped session not counted changed the course file"
  else
    expect_stamped "$app/IN/health.dat4" 2
  fi
done
rm -f "$app"/IN/*

# -------------------------------------------------------------------------
# The first session of an .arc4 course: the splash, then the extra block's
# phases (in whole seconds) over the code image, whose file lies beside the
# program only while the session runs. (The sample's values, so that the
# image holds both digits.)
values=$("$PY" -c 'import json, sys; print(json.load(open(sys.argv[1]))["extra_block"]["value_block"])' \
  "$(dirname "$0")/../../assets/courses/timeline.arc4.json") || fail "no sample extra block"
course "$app/IN/timeline.arc4" "{\"kind\": \"arc4\", \"title\": \"Реконструкция периода\",
  \"year_shift\": 12,
  \"entries\": [{\"name\": \"Иммунная система\", \"session_count\": 3,
                 \"phases\": [{\"value\": 30, \"colour\": 300}, {\"value\": 30, \"colour\": 700},
                              {\"value\": 30, \"colour\": 1200}]}],
  \"extra_block\": {\"phases\": [{\"value\": 2, \"colour\": 0}, {\"value\": 2, \"colour\": 512},
                                 {\"value\": 2, \"colour\": 1024}],
                    \"value_block\": \"$values\"}}"

# Date notice, instructions, session.
open_course "$app" 3
splash=$(wait_window Form3) || exit 1
sleep 0.5  # its paint
read -r x y w h < <(geometry "$splash")
[[ "$x $y $w $h" == "0 0 1024 768" ]] || fail "the splash is at $x,$y ${w}x$h, not the whole screen"
[[ $(count_windows Monitor1) == 0 ]] || fail "the display came with the splash"
shot "$E2E_TMP/splash.png" "$splash"
read -r _ green _ _ black total box < <(colours "$E2E_TMP/splash.png")
((black * 10 > total * 9)) || fail "the splash is not mostly black ($black of $total pixels)"
((green > 200)) || fail "no lime text on the splash ($green pixels)"
IFS=, read -r x0 y0 x1 y1 <<<"$box"
((x0 > 256 && x1 < 768 && y0 > 192 && y1 < 576)) || fail "the splash text is off the centre: $box"
[[ -z "$SHOTS" ]] || cp "$E2E_TMP/splash.png" "$SHOTS/session-splash.png"

monitor=$(wait_window Monitor1) || exit 1
[[ -f "$app/timeline.bmp" ]] || fail "no code image beside the program during the session"
shots=$(record_session)
expect_exit "$PID" 0 "an .arc4 session"
[[ ! -e "$app/timeline.bmp" ]] || fail "the code image outlived the session"
expect_phases "$shots"
# The code image shows between the figures, in the dark frames.
best=$(colours "$shots"/*.png | awk '$4 > max { max = $4; best = NR } END { print max + 0, best + 0 }')
read -r grey best <<<"$best"
((grey > 5000)) || fail "no code image on the screen (at most $grey grey pixels)"
pictures=("$shots"/*.png)
[[ -z "$SHOTS" ]] || cp "${pictures[best - 1]}" "$SHOTS/session-code-image.png"
expect_stamped "$app/IN/timeline.arc4" 1
rm -f "$app"/IN/*

# -------------------------------------------------------------------------
# The last session of a course: the box, then the file is gone.
course "$app/IN/last.dat4" "{\"kind\": \"short\", \"title\": \"Последний сеанс\",
  \"entries\": [{\"name\": \"Сердце\", \"session_count\": 1,
                 \"phases\": [{\"value\": 1, \"colour\": 0}, {\"value\": 1, \"colour\": 512},
                              {\"value\": 1, \"colour\": 1024}]}]}"
open_course "$app" 2
wait_window Monitor1 >/dev/null || exit 1
box=$(wait_window_except "$MAIN" "$MAINWIN") || exit 1
[[ -f "$app/IN/last.dat4" ]] || fail "the course file went before the box was answered"
press "$box" Return
expect_exit "$PID" 0 "the last session of a course"
[[ ! -e "$app/IN/last.dat4" ]] || fail "the completed course file is still there"
echo "PASS"
