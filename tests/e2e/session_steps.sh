# The steps of the session tests, for the Linux program and the Windows one
# alike: one session from Start to the program's end, the display and its
# phases, the date stamp, Escape and its question, a session opened by the
# keyboard alone, an .arc4 course's splash and code image, and a completed
# course deleted. Needs e2e_lib.sh and
# session_lib.sh; STAGE_PROGRAM lays out the program folder (stage by
# default); with SHOTS set, the README's session pictures are saved there.
# shellcheck shell=bash

need_pil
app="$E2E_TMP/app"
"${STAGE_PROGRAM:-stage}" "$app"
rm -f "$app"/IN/*

# Phases of 4 s (a value v lasts v - v/3 seconds) in red, green and blue,
# flickering at 2 Hz: long enough that even a slow sanitizer build on a busy
# machine shows each phase's figure many times while the trace watches.
PHASES='[{"value": 6, "colour": 0}, {"value": 6, "colour": 512}, {"value": 6, "colour": 1024}]'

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
# The virtual X server tells nothing of when a frame reached the screen.
assert r["stamps"] == "handover", r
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

# -------------------------------------------------------------------------
# The same from the keyboard alone: Tab to Start, Return for the
# instructions, Return again for the session; Escape, and Return answers Yes.
cp "$E2E_TMP/health.dat4" "$app/IN/health.dat4"
open_course_by_keys "$app" 2
monitor=$(wait_window Monitor1) || exit 1
trace_session "$monitor"
wait_traced r
press "$monitor" Escape
box=$(wait_window_except "$MAIN" "$MAINWIN") || exit 1
press "$box" Return
expect_exit "$PID" 0 "a session opened by the keys and stopped"
expect_stamped "$app/IN/health.dat4" 2
rm -f "$app"/IN/*

# -------------------------------------------------------------------------
# The first session of an .arc4 course: the splash, then the extra block's
# phases (in whole seconds) over the code image, whose file lies beside the
# program only while the session runs. (The sample's values, so that the
# image holds both digits.)
values=$("$PY" -c 'import json, sys; print(json.load(open(sys.argv[1]))["extra_block"]["value_block"])' \
  "$(dirname "${BASH_SOURCE[0]}")/../../assets/courses/timeline.arc4.json") || fail "no sample extra block"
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
  "$E2E_BUILD_DIR/tools/screenshot/varnel-screenshot" "$E2E_TMP/splash.png" "$splash" 2>/dev/null || return 1
  read -r _ green _ _ black total box < <(colours "$E2E_TMP/splash.png")
  ((green > 200))
}
# Its paint, which a busy machine can delay for long.
eventually "$E2E_TIMEOUT" splash_text
((black * 10 > total * 9)) || fail "the splash is not mostly black ($black of $total pixels)"
((green > 200)) || fail "no lime text on the splash ($green pixels)"
IFS=, read -r x0 y0 x1 y1 <<<"$box"
((x0 > 256 && x1 < 768 && y0 > 192 && y1 < 576)) || fail "the splash text is off the centre: $box"
[[ -z "${SHOTS:-}" ]] || cp "$E2E_TMP/splash.png" "$SHOTS/session-splash.png"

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
[[ -z "${SHOTS:-}" ]] || cp "$E2E_TMP/code.png" "$SHOTS/session-code-image.png"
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
[[ $outcomes == "completed aborted aborted aborted completed completed" ]] ||
  fail "the sessions log holds: $outcomes"
"${COURSE_TOOL:-$app/varnel-course}" sessions "$app/sessions.jsonl" >/dev/null || fail "varnel-course cannot read the sessions log"
