#!/usr/bin/env bash
# The screen kept awake for exactly the session's display: on a session bus
# of the test's own, a stand-in freedesktop screen saver and GNOME session
# manager log what the program asks. Nobody is asked before the display; both
# are asked once it shows, and both are released with their own cookies
# however the session ends: by itself, by Escape (before the question), by
# SIGTERM.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
REASON='Идёт сеанс терапии'
START_X=$((81 + 65))
START_Y=$((366 + 12))
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*

# The bus and the services, both ended with the test.
private_bus
LOG="$E2E_TMP/calls.log"
"$PY" "$(dirname "$0")/../support/fake_idle_services.py" "$LOG" screensaver gnome \
  >"$E2E_TMP/services.out" 2>&1 &
E2E_PIDS+=("$!")
eventually "$E2E_TIMEOUT" grep -q ready "$E2E_TMP/services.out" ||
  fail "the stand-in services did not start: $(cat "$E2E_TMP/services.out")"

course() {
  "$app/varnel-course" make - "$1" <<<"$2" || fail "could not make $1"
}
# A value v lasts v - v/3 seconds: phases of 2 s, and of 20 s.
course "$E2E_TMP/short.dat4" '{"kind": "short", "title": "Short",
  "entries": [{"name": "Entry", "session_count": 10,
               "phases": [{"value": 3, "colour": 0}, {"value": 3, "colour": 512},
                          {"value": 3, "colour": 1024}]}]}'
course "$E2E_TMP/long.dat4" '{"kind": "short", "title": "Long",
  "entries": [{"name": "Entry", "session_count": 10,
               "phases": [{"value": 30, "colour": 0}, {"value": 30, "colour": 512},
                          {"value": 30, "colour": 1024}]}]}'

SAVER_INHIBIT="ScreenSaver.Inhibit $MAIN|$REASON -> "
GNOME_INHIBIT="SessionManager.Inhibit $MAIN|0|$REASON|8 -> "

# cookie PREFIX: the cookie that the logged call starting with PREFIX got.
cookie() {
  grep -F "$1" "$LOG" | head -n 1 | sed 's/.* -> //'
}

# released: whether both services have had their inhibition undone, each
# with the cookie it gave.
released() {
  grep -qx "ScreenSaver.UnInhibit $(cookie "$SAVER_INHIBIT")" "$LOG" &&
    grep -qx "SessionManager.Uninhibit $(cookie "$GNOME_INHIBIT")" "$LOG"
}

# begin COURSE: starts the program on a copy of the course and presses Start
# twice (instructions, then the session); checks that nobody was asked before
# the display and that both were asked once it shows. Sets PID, MAINWIN and
# MONITOR.
begin() {
  : >"$LOG"
  cp "$1" "$app/IN/course.dat4"
  start "$app"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
  click_and_wait_change "$MAINWIN" "$START_X" "$START_Y"
  [[ ! -s "$LOG" ]] || fail "asked before the session: $(cat "$LOG")"
  click_at "$MAINWIN" "$START_X" "$START_Y"
  MONITOR=$(wait_window Monitor1) || exit 1
  # Asked before the display showed, each answered before the next.
  grep -q "^${SAVER_INHIBIT}[0-9]" "$LOG" || fail "the screen saver was not asked: $(cat "$LOG")"
  grep -q "^${GNOME_INHIBIT}[0-9]" "$LOG" ||
    fail "the session manager was not asked: $(cat "$LOG")"
}

# expect_released HOW: both released, and nothing else asked.
expect_released() {
  eventually "$E2E_TIMEOUT" released || fail "not released after $1: $(cat "$LOG")"
  [[ $(wc -l <"$LOG") == 4 ]] || fail "other calls than one inhibition after $1: $(cat "$LOG")"
}

# The session ends by itself.
begin "$E2E_TMP/short.dat4"
expect_exit "$PID" 0 "a session that ended by itself"
expect_released "the end of the session"

# Escape: released by the time the question asks whether to count it.
begin "$E2E_TMP/long.dat4"
press "$MONITOR" Escape
box=$(wait_window_except "$MAIN" "$MAINWIN") || exit 1
expect_released "Escape"
press "$box" Escape
expect_exit "$PID" 0 "a stopped session"

# Told to end while the session plays.
begin "$E2E_TMP/long.dat4"
kill -TERM "$PID"
expect_exit "$PID" 0 "a session ended by SIGTERM"
expect_released "SIGTERM"
echo "PASS"
