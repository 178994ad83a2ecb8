#!/usr/bin/env bash
# Add's file chooser on the real program: the desktop portal's first (a
# stand-in on a session bus of the test's own, which logs what it is asked):
# asked modal to the main window, titled as the system's own open dialog,
# with the course filter blind to case, and the file it answers with moved
# into IN. Told to quit while the portal's dialog or, without a portal,
# zenity is open: the dialog ends, the program ends as it does on a quit,
# and no course file changes.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
TITLE='Открыть'  # the system's, in the staged varnel.ini's language
ADD_X=$((81 + 65)) ADD_Y=$((392 + 12))
PORTAL="$(dirname "$0")/../support/fake_portal_file_chooser.py"
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*

private_bus
LOG="$E2E_TMP/portal.log"

# portal ANSWER: the stand-in portal on the bus, answering as the script
# says; sets PORTAL_PID.
portal() {
  : >"$LOG"
  "$PY" "$PORTAL" "$LOG" "$1" >"$E2E_TMP/portal.out" 2>&1 &
  PORTAL_PID=$!
  E2E_PIDS+=("$PORTAL_PID")
  eventually "$E2E_TIMEOUT" grep -q ready "$E2E_TMP/portal.out" ||
    fail "the stand-in portal did not start: $(cat "$E2E_TMP/portal.out")"
}

PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'
course() {
  "$app/varnel-course" make - "$1" <<<"{\"kind\": \"short\", \"title\": \"$2\",
    \"entries\": [{\"name\": \"Печень\", \"session_count\": 3, \"phases\": $PHASES}]}" ||
    fail "could not make $1"
}
course "$app/IN/first.dat4" "Первый курс"
outside="$E2E_TMP/на столе"
mkdir -p "$outside"

# open: starts the program and waits for its painted main window; sets PID
# and MAINWIN.
open() {
  start "$app"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
}

# unchanged: the course folder holds what it held, and the offered course
# is where it was.
snapshot() { (cd "$app/IN" && sha256sum -- *) >"$E2E_TMP/in.sums"; }
unchanged() {
  (cd "$app/IN" && sha256sum -- *) | cmp -s - "$E2E_TMP/in.sums" ||
    fail "$1 changed the course folder: $(ls "$app/IN")"
  [[ -e "$outside/Курс.dat4" ]] || fail "$1 moved the offered course"
}

# -------------------------------------------------------------------------
# The portal answers with a course: asked as the system's dialog, and the
# course moved into IN.
portal "choose:$outside/Курс.dat4"
course "$outside/Курс.dat4" "Добавленный курс"
cp "$outside/Курс.dat4" "$E2E_TMP/added.dat4"
open
click_at "$MAINWIN" "$ADD_X" "$ADD_Y"
wait_file "$app/IN/Курс.dat4"
cmp -s "$E2E_TMP/added.dat4" "$app/IN/Курс.dat4" || fail "the course changed on its way into IN"
[[ ! -e "$outside/Курс.dat4" ]] || fail "the chosen course was copied, not moved"
# What the portal was asked.
"$PY" - "$LOG" "$(printf 'x11:%x' "$MAINWIN")" "$TITLE" "$outside" <<'PY' || fail "the portal was asked otherwise: $(cat "$LOG")"
import json, sys
log, parent, title, folder = sys.argv[1:]
calls = [json.loads(line[len("OpenFile "):]) for line in open(log, encoding="utf-8")
         if line.startswith("OpenFile ")]
assert len(calls) == 1, calls
call = calls[0]
assert call["parent"] == parent, (call["parent"], parent)
assert call["title"] == title, call["title"]
options = call["options"]
assert options["modal"] is True, options
courses = ["Varnel Therapy Files (*.dat4)", [[0, "*.[dD][aA][tT]4"]]]
assert options["filters"] == [courses], options["filters"]
assert options["current_filter"] == courses, options["current_filter"]
PY
kill -0 "$PID" 2>/dev/null || fail "the program ended after Add"
kill -TERM "$PID"
expect_exit "$PID" 0 "SIGTERM after Add"

# -------------------------------------------------------------------------
# Told to quit while the portal's dialog is open: its request is closed, and
# the program ends as on a quit without a dialog.
kill "$PORTAL_PID"
wait "$PORTAL_PID" 2>/dev/null
portal hold
course "$outside/Курс.dat4" "Добавленный курс"
snapshot
open
click_at "$MAINWIN" "$ADD_X" "$ADD_Y"
eventually "$E2E_TIMEOUT" grep -q '^OpenFile ' "$LOG" || fail "the portal was not asked"
kill -TERM "$PID"
expect_exit "$PID" 0 "SIGTERM while the portal's dialog was open"
handle=$("$PY" -c 'import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("OpenFile "):
        print(json.loads(line[9:])["handle"])' "$LOG")
grep -qxF "Close $handle" "$LOG" || fail "the portal's request was not closed: $(cat "$LOG")"
unchanged "SIGTERM while the portal's dialog was open"

# -------------------------------------------------------------------------
# No portal: zenity stands in; told to quit while it is open, zenity goes
# with the program.
kill "$PORTAL_PID"
wait "$PORTAL_PID" 2>/dev/null
if ! command -v zenity >/dev/null; then
  echo "SKIP: the quit with zenity open (zenity is not installed)"
else
  open
  click_at "$MAINWIN" "$ADD_X" "$ADD_Y"
  chooser=$(wait_window_where "$CHOOSER" "file chooser") || exit 1
  zenity_pid=$(xprop -id "$chooser" _NET_WM_PID | sed -n 's/.* = \([0-9]*\)$/\1/p')
  [[ -n "$zenity_pid" ]] || fail "the file chooser says no process"
  kill -TERM "$PID"
  expect_exit "$PID" 0 "SIGTERM while zenity was open"
  ended "$zenity_pid" || fail "zenity ($zenity_pid) outlived the program"
  eventually "$E2E_TIMEOUT" none_where "$CHOOSER" || fail "the file chooser is still shown"
  unchanged "SIGTERM while zenity was open"
fi
echo "PASS"
