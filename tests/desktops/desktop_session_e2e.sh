#!/usr/bin/env bash
# desktop_session_e2e.sh BUILD DESKTOP: one session from Start to the
# program's end under a real desktop (desktop_lib.sh names them), judged by
# what the screen shows: the display covers it, each phase shows its colour,
# the session ends by itself and is stamped; then Escape during a session and
# No to the question leave the course file as it was; natively on Wayland,
# Add's file chooser comes and goes.
# Pictures of the screen at each step, and at a failure, are kept in
# BUILD/desktop-shots/DESKTOP/.
set -uo pipefail
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/../e2e/session_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
source "$(dirname "$0")/desktop_session_lib.sh"

app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*
# Phases of 4 s in red, green and blue at 2 Hz: even on a slow desktop on a
# busy machine, many pictures of the screen fall into each.
course "$app/IN/health.dat4" '{"kind": "short", "title": "Общее оздоровление",
  "entries": [{"name": "Печень", "session_count": 10, "session_dates": [46000.5],
               "phases": [{"value": 6, "colour": 0}, {"value": 6, "colour": 512},
                          {"value": 6, "colour": 1024}],
               "first_figure": 4, "last_figure": 4}]}'
cp "$app/IN/health.dat4" "$E2E_TMP/health.dat4"

start_desktop "$DESKTOP_NAME"

# -------------------------------------------------------------------------
# A session that ends by itself.
open_course session
wait_covered "a session"
cp "$E2E_TMP/screen.png" "$SHOTS/covered.png"
watch_phases
[[ $SEEN == rgb ]] ||
  fail "the screen's centre showed the phase colours \"$SEEN\", expected \"rgb\" ($SHOTS/trace.txt)"
[[ $SHOT_SEEN == rgb ]] ||
  fail "pictures of the screen showed the phase colours \"$SHOT_SEEN\", expected \"rgb\" ($SHOTS/watch.log)"
expect_exit "$PID" 0 "a session that ended by itself"
expect_stamped "$app/IN/health.dat4" 2
echo "session played: phases $SEEN"
# Where the session's stamps came from: the screen's times where the
# compositor's X server shows frames on its refresh and tells when
# (Xwayland's Present) or the compositor itself tells (natively, its
# presentation feedback), else the moments they were handed over.
case $DESKTOP_NAME in
  weston | sway | sway-wayland | mutter) want_stamps=screen ;;
  *) want_stamps=handover ;;
esac
"$PY" - "$app/sessions.jsonl" "$want_stamps" <<'PY' || fail "the sessions log's stamps"
import json, sys
r = json.loads(open(sys.argv[1], encoding="utf-8").read().splitlines()[-1])
assert r["stamps"] == sys.argv[2], (sys.argv[2], r)
print("sessions log:", r["presentation"], r["refresh_hz"], "Hz,", r["stamps"], "stamps;",
      [(p["half_period_mean_ms"], p["half_period_sd_ms"], p["missed_refreshes"]) for p in r["phases"]])
PY

# -------------------------------------------------------------------------
# Escape during a session, then No: the course file stays as it was.
cp "$E2E_TMP/health.dat4" "$app/IN/health.dat4"
open_course escape
wait_covered "a session to stop"
monitor=$(wait_shown Monitor1) || exit 1
# A compositor may hand the keyboard to a new full-screen window a moment
# after it shows it: a key pressed before goes to the window below. Escape
# again while the display is still there (a second one that reached the
# question would answer it, so only after a pause that shows the first was
# lost).
escape_display() {
  [[ $(count_shown Monitor1) == 0 ]] && return 0
  key "$monitor" Escape
  sleep 1
  [[ $(count_shown Monitor1) == 0 ]]
}
eventually "$E2E_TIMEOUT" escape_display || fail "Escape did not end the session"
# The question's caption is the main window's title.
box=$(wait_shown "$MAIN" "$MAINWIN") || exit 1
screen_shot "$SHOTS/question.png"
[[ $(count_shown Monitor1) == 0 ]] || fail "the display is still shown with the question"
# The same for the question: Escape until the program has ended.
escape_question() {
  ended "$PID" && return 0
  key "$box" Escape
  sleep 1
  ended "$PID"
}
eventually "$E2E_TIMEOUT" escape_question || fail "Escape did not answer the question"
expect_exit "$PID" 0 "a stopped session answered No"
cmp -s "$E2E_TMP/health.dat4" "$app/IN/health.dat4" ||
  fail "a stopped session not counted changed the course file"

# -------------------------------------------------------------------------
# Natively on Wayland, Add's file chooser comes (on X the end-to-end tests
# add a course through it), and Escape cancels it.
if [[ $DESKTOP_NAME == sway-wayland ]] && command -v zenity >/dev/null; then
  start_main_window
  click "$MAINWIN" $((START_X + SKIN_X)) $((ADD_Y + SKIN_Y))
  chooser_shown() {
    CHOOSER=$(sway_views | awk -v main="$MAINWIN" '$1 != main { print $1; exit }')
    [[ -n "$CHOOSER" ]]
  }
  eventually "$E2E_TIMEOUT" chooser_shown || fail "Add showed no file chooser"
  screen_shot "$SHOTS/chooser.png"
  # GTK drops keys for a while after its window has come: Escape again
  # until the chooser goes.
  chooser_cancelled() {
    chooser_shown || return 0
    key "$CHOOSER" Escape
    sleep 1
    ! chooser_shown
  }
  eventually "$E2E_TIMEOUT" chooser_cancelled || fail "Escape did not cancel the file chooser"
  click "$MAINWIN" $((START_X + SKIN_X)) $((EXIT_Y + SKIN_Y))
  expect_exit "$PID" 0 "Exit after a cancelled Add"
  echo "Add's file chooser came and went"
fi
stop_desktop
echo "PASS"
