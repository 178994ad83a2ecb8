# Course files for the session tests, made from their JSON form and read back
# through the course tool, a session opened and watched from outside, and
# the phases a colour trace saw. Needs e2e_lib.sh, and app set to the staged
# program folder; COURSE_TOOL, START_PROGRAM and TRACE_TOOL name other
# programs than the staged folder's.
# shellcheck shell=bash

MAIN='Информационная терапия'
# The middle of Start in the main window.
START_X=$((81 + 65))
START_Y=$((366 + 12))

# course FILE JSON: writes a course file from its JSON form, with the
# staged folder's course tool or COURSE_TOOL (a Linux one, where the folder
# holds the Windows program).
course() {
  "${COURSE_TOOL:-$app/varnel-course}" make - "$1" <<<"$2" || fail "could not make $1"
}

# dumped FILE EXPR: a value from the course's JSON dump, as Python sees it:
# c is the course, day(d) the calendar day of a stored date.
dumped() {
  "${COURSE_TOOL:-$app/varnel-course}" dump --json "$1" | "$PY" -c '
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

# play_to_the_end COURSE: Start twice in the main window MAINWIN of the
# program PID, whose session of a few seconds then ends by itself and the
# program with it (status 0); its first entry has one session taken, today.
play_to_the_end() {
  click_and_wait_change "$MAINWIN" "$START_X" "$START_Y"
  click_at "$MAINWIN" "$START_X" "$START_Y"
  wait_window Monitor1 >/dev/null || exit 1
  wait_gone Monitor1 $((6 + E2E_TIMEOUT))
  expect_exit "$PID" 0 "a session that ended by itself"
  expect_stamped "$1" 1
}

# traced_phases TRACE: the trace's colours as nearly pure red, green or blue
# ("r", "g", "b"), one letter per change to one of them, with the time in
# milliseconds: "r@812 g@4833 ...".
traced_phases() {
  awk 'function digit(c) { return index("0123456789abcdef", c) - 1 }
    function hex(s) { return digit(substr(s, 1, 1)) * 16 + digit(substr(s, 2, 1)) }
    /^#/ || $2 == "-" { next }
    { r = hex(substr($2, 1, 2)); g = hex(substr($2, 3, 2)); b = hex(substr($2, 5, 2))
      c = ""
      if (r > 200 && g < 60 && b < 60) c = "r"
      if (g > 200 && r < 60 && b < 60) c = "g"
      if (b > 200 && r < 60 && g < 60) c = "b"
      if (c != "") printf "%s%s@%d", n++ ? " " : "", c, $1 }
    END { print "" }' "$1"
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
# Start that many times, each once the previous one has shown its effect
# (the session must not begin before the last); with PICTURE, the main
# window after the first press is saved there. Sets PID and MAINWIN.
open_course() {
  "${START_PROGRAM:-start}" "$1"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
  press_start click "$2" "${3:-}"
}

# open_course_by_keys DIR PRESSES: open_course by the keyboard alone: Tab
# from the course list to the entries and on to Start, each once its focus
# mark has shown, then Return for each press.
open_course_by_keys() {
  "${START_PROGRAM:-start}" "$1"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
  press_and_wait_change "$MAINWIN" Tab
  press_and_wait_change "$MAINWIN" Tab
  press_start key "$2"
}

# press_start click|key PRESSES [PICTURE]: presses Start in MAINWIN, by a
# click or by Return, as open_course says.
press_start() {
  local i
  for i in $(seq "$2"); do
    ((i == 1)) || [[ $(count_windows Monitor1) == 0 ]] ||
      fail "the session began after $((i - 1)) of $2 Start presses"
    if [[ $1 == key ]] && ((i < $2)); then
      press_and_wait_change "$MAINWIN" Return
    elif [[ $1 == key ]]; then
      press "$MAINWIN" Return
    elif ((i < $2)); then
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
  "${TRACE_TOOL:-$app/tools/varnel-colour-trace}" "$TRACE" --window "$1" --for 1200 &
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
