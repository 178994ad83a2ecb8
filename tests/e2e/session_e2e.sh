#!/usr/bin/env bash
# One session from Start to the program's end, on the real program: the
# display and its phases, the date stamp, Escape and its question, an .arc4
# course's splash and code image, and a completed course deleted.
# With VARNEL_SCREENSHOT_DIR set, also saves the README's session pictures.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/session_lib.sh"

MAIN='Информационная терапия'
need_pil
SHOTS=${VARNEL_SCREENSHOT_DIR:-}
START_X=$((81 + 65))
START_Y=$((366 + 12))
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*

# Phases of 4 s (a value v lasts v - v/3 seconds) in red, green and blue,
# flickering at 2 Hz: long enough that even a slow sanitizer build on a busy
# machine shows each phase's figure many times while the trace watches.
PHASES='[{"value": 6, "colour": 0}, {"value": 6, "colour": 512}, {"value": 6, "colour": 1024}]'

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
# Start that many times, each once the previous one has shown its effect
# (the session must not begin before the last); with PICTURE, the main
# window after the first press is saved there. Sets PID and MAINWIN.
open_course() {
  local i
  start "$1"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
  for i in $(seq "$2"); do
    ((i == 1)) || [[ $(count_windows Monitor1) == 0 ]] ||
      fail "the session began after $((i - 1)) of $2 Start presses"
    if ((i < $2)); then
      click_and_wait_change "$MAINWIN" "$START_X" "$START_Y"
    else
      click_at "$MAINWIN" "$START_X" "$START_Y"
    fi
    if ((i == 1)) && [[ -n "${3:-}" ]]; then shot "$3" "$MAINWIN"; fi
  done
}

# trace_session WINDOW: starts watching the centre of the display window
# (varnel-colour-trace, hundreds of reads a second) until it has gone; sets
# TRACE (the file) and TRACE_PID.
trace_session() {
  TRACE=$(mktemp "$E2E_TMP/trace.XXXX")
  "$app/tools/varnel-colour-trace" "$TRACE" --window "$1" --for 1200 &
  TRACE_PID=$!
  E2E_PIDS+=("$TRACE_PID")
}

# traced COLOUR: whether the trace has seen the colour ("r", "g", "b").
traced() {
  [[ " $(traced_phases "$TRACE")" == *" $1@"* ]]
}

# wait_traced COLOUR: waits until the trace has seen the colour: the session
# is playing.
wait_traced() {
  eventually "$E2E_TIMEOUT" traced "$1" ||
    fail "the display never showed colour $1: $(traced_phases "$TRACE")"
}

# expect_traced_phases SECONDS: waits (at most SECONDS) for the trace to end
# with the display window, then checks that it saw the screen red, then
# green, then blue, each phase whole before the next: no colour comes back
# once the next has shown.
expect_traced_phases() {
  local phases order
  wait_exit "$TRACE_PID" "$1"
  ((EXIT_STATUS == 0)) || fail "varnel-colour-trace ended with $EXIT_STATUS"
  grep -q '^# end: window gone' "$TRACE" ||
    fail "the trace did not end with the display: $(tail -n 1 "$TRACE")"
  phases=$(traced_phases "$TRACE")
  order=$(sed 's/@[0-9]*//g; s/ //g' <<<"$phases" | tr -s rgb)
  [[ $order == rgb ]] ||
    fail "phase colours seen in the order \"$order\", expected \"rgb\" ($(tail -n 1 "$TRACE")): $phases"
  # For the log: when each phase first showed, and how densely it was watched.
  echo "phases from (ms): $(tr ' ' '\n' <<<"$phases" | awk -F@ '!seen[$1]++ { printf "%s %s ", $1, $2 }')" \
    "- $(tail -n 1 "$TRACE" | sed 's/^# end: //')"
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
trace_session "$monitor"
read -r x y w h < <(geometry "$monitor")
[[ "$x $y $w $h" == "0 0 1024 768" ]] || fail "the display window is at $x,$y ${w}x$h, not the whole screen"
expect_traced_phases $((12 + E2E_TIMEOUT))
expect_exit "$PID" 0 "a session that ended by itself"
expect_stamped "$app/IN/health.dat4" 2
# Its timing in the sessions log beside the ini file, as the presents showed it.
"$PY" - "$app/sessions.jsonl" <<'PY' || fail "the sessions log does not hold the session"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert len(lines) == 1, lines
r = json.loads(lines[0])
assert (r["course_file"], r["entry"], r["outcome"]) == ("health.dat4", "Печень", "completed"), r
assert r["presentation"] == "software" and r["refresh_hz"] == 60, r
for phase in r["phases"]:
    assert phase["cycles"] >= 1 and phase["measured_s"] > 0, r
    assert phase["missed_refreshes"] is not None and phase["clock_steps"] == 0, r
PY

# -------------------------------------------------------------------------
# Escape, then No: nothing is written. Escape, then Yes: the session counts.
for answer in Escape Return; do
  cp "$E2E_TMP/health.dat4" "$app/IN/health.dat4"
  open_course "$app" 2
  monitor=$(wait_window Monitor1) || exit 1
  trace_session "$monitor"
  wait_traced r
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
  \"extra_block\": {\"phases\": [{\"value\": 4, \"colour\": 0}, {\"value\": 4, \"colour\": 512},
                                 {\"value\": 4, \"colour\": 1024}],
                    \"value_block\": \"$values\"}}"

# Date notice, instructions, session.
open_course "$app" 3
splash=$(wait_window Form3) || exit 1
read -r x y w h < <(geometry "$splash")
[[ "$x $y $w $h" == "0 0 1024 768" ]] || fail "the splash is at $x,$y ${w}x$h, not the whole screen"
[[ $(count_windows Monitor1) == 0 ]] || fail "the display came with the splash"
# splash_text: whether a picture of the splash shows its text now; sets
# green, black, total and box for the checks.
splash_text() {
  "$app/tools/varnel-screenshot" "$E2E_TMP/splash.png" "$splash" 2>/dev/null || return 1
  read -r _ green _ _ black total box < <(colours "$E2E_TMP/splash.png")
  ((green > 200))
}
# Its paint, which a busy machine can delay for long.
eventually "$E2E_TIMEOUT" splash_text
((black * 10 > total * 9)) || fail "the splash is not mostly black ($black of $total pixels)"
((green > 200)) || fail "no lime text on the splash ($green pixels)"
IFS=, read -r x0 y0 x1 y1 <<<"$box"
((x0 > 256 && x1 < 768 && y0 > 192 && y1 < 576)) || fail "the splash text is off the centre: $box"
[[ -z "$SHOTS" ]] || cp "$E2E_TMP/splash.png" "$SHOTS/session-splash.png"

monitor=$(wait_window Monitor1) || exit 1
trace_session "$monitor"
[[ -f "$app/timeline.bmp" ]] || fail "no code image beside the program during the session"
# The code image shows between the figures, in the dark frames: pictures of
# the screen until one shows it or the display has gone.
grey=0
code_shown() {
  [[ $(count_windows Monitor1) != 0 ]] || return 0
  shot "$E2E_TMP/code.png"
  read -r _ _ _ grey _ < <(colours "$E2E_TMP/code.png")
  ((grey > 5000))
}
eventually $((12 + E2E_TIMEOUT)) code_shown
((grey > 5000)) || fail "no code image on the screen while the display was shown"
[[ -z "$SHOTS" ]] || cp "$E2E_TMP/code.png" "$SHOTS/session-code-image.png"
expect_traced_phases $((12 + E2E_TIMEOUT))
expect_exit "$PID" 0 "an .arc4 session"
[[ ! -e "$app/timeline.bmp" ]] || fail "the code image outlived the session"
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
# One line per session, whatever its end, and the course tool reads them all.
outcomes=$("$PY" -c 'import json, sys; print(" ".join(json.loads(l)["outcome"] for l in open(sys.argv[1])))' \
  "$app/sessions.jsonl") || fail "the sessions log does not read"
[[ $outcomes == "completed aborted aborted completed completed" ]] ||
  fail "the sessions log holds: $outcomes"
"$app/varnel-course" sessions "$app/sessions.jsonl" >/dev/null || fail "varnel-course cannot read the sessions log"
echo "PASS"
