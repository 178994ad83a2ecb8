#!/usr/bin/env bash
# desktop_idle_e2e.sh BUILD DESKTOP [no-ipc]: under sway (the program on
# Xwayland or native), the output never goes idle while a session plays,
# however long nobody touches anything, and does once the session is over:
# the program holds the desktop's idle inhibition for exactly its session.
# With no-ipc the program is not told sway's socket, and natively on Wayland
# inhibits through the compositor's idle-inhibit protocol instead.
# swayidle runs the command of its timeout after 2 s without input unless an
# inhibition holds it back; the command leaves a line in a file.
set -uo pipefail
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/../e2e/session_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
SHOTS_NAME="$2.idle${3:+.$3}"
source "$(dirname "$0")/desktop_session_lib.sh"

need_commands swayidle
app="$E2E_TMP/app"
# A session of about 10 s, five idle timeouts long.
stage_short_course idle "Покой"
[[ $DESKTOP_NAME == sway* ]] || skip "the idle watcher needs sway"
start_desktop "$DESKTOP_NAME"
# The test's own sway commands name the socket themselves.
[[ ${3:-} == no-ipc ]] && export -n SWAYSOCK

open_course idle
wait_covered "a session"
# From now on nobody touches anything. The watcher starts only now: the
# clicks before were input, and the display may take longer than the
# timeout to cover the screen on a busy machine.
idle_log="$E2E_TMP/idle.log"
: >"$idle_log"
swayidle -w timeout 2 "echo idle >>'$idle_log'" resume "echo resumed >>'$idle_log'" \
  >"$E2E_TMP/out.swayidle" 2>&1 &
E2E_PIDS+=("$!")
wait_exit "$PID" $((12 + E2E_TIMEOUT))
((EXIT_STATUS == 0)) || fail "the session ended with status $EXIT_STATUS"
[[ ! -s "$idle_log" ]] ||
  fail "the output went idle during the session (no idle inhibition held): $(tr '\n' ' ' <"$idle_log")"
echo "no idle during the session"
expect_stamped "$app/IN/idle.dat4" 1
# Once the program has ended, nothing holds the output awake any more.
went_idle() { grep -qx idle "$idle_log"; }
eventually "$E2E_TIMEOUT" went_idle ||
  fail "the output never went idle after the session (an inhibition outlived the program?)"
echo "idle after the session"
stop_desktop
echo "PASS"
