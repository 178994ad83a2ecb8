#!/usr/bin/env bash
# The program told to end while a session plays (SIGTERM at logout, SIGINT,
# SIGHUP): it ends by itself, asks nothing, counts nothing, and gives the X
# screen saver its timeout back. A screen saver that is off stays off.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
START_X=$((81 + 65))
START_Y=$((366 + 12))
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*

saved_timeout=$(xset q | sed -n 's/^ *timeout: *\([0-9]*\).*/\1/p')
restore_saver() { xset s "${saved_timeout:-0}" 2>/dev/null; }
trap 'restore_saver; e2e_cleanup' EXIT

timeout_now() { xset q | sed -n 's/^ *timeout: *\([0-9]*\).*/\1/p'; }
timeout_is() { [[ $(timeout_now) == "$1" ]]; }

# wait_timeout VALUE: waits until the X screen-saver timeout reads VALUE.
wait_timeout() {
  eventually "$E2E_TIMEOUT" timeout_is "$1" ||
    fail "the screen-saver timeout is $(timeout_now), expected $1"
}

# Three phases of 20 s: the session lasts a minute, the timeout during it is
# 60 + 600 seconds.
"$app/varnel-course" make - "$app/IN/long.dat4" <<'JSON' || fail "could not make the course"
{"kind": "short", "title": "Long",
 "entries": [{"name": "Entry", "session_count": 10, "session_dates": [46000.5],
              "phases": [{"value": 30, "colour": 0}, {"value": 30, "colour": 512},
                         {"value": 30, "colour": 1024}]}]}
JSON
cp "$app/IN/long.dat4" "$E2E_TMP/long.dat4"

# play_until_signal SIGNAL SAVER: with the screen-saver timeout SAVER, starts
# a session, checks the timeout during it and sends SIGNAL.
play_until_signal() {
  local signal=$1 saver=$2 during=$3 main
  xset s "$saver"
  start "$app"
  local pid=$STARTED_PID
  main=$(wait_window "$MAIN") || exit 1
  wait_painted "$main"
  click_and_wait_change "$main" "$START_X" "$START_Y"
  click_at "$main" "$START_X" "$START_Y"
  wait_window Monitor1 >/dev/null || exit 1
  wait_timeout "$during"
  kill -s "$signal" "$pid"
  expect_exit "$pid" 0 "a session ended by $signal"
  [[ $(count_windows "$MAIN") == 0 ]] || fail "a window is left after $signal"
  cmp -s "$E2E_TMP/long.dat4" "$app/IN/long.dat4" ||
    fail "a session ended by $signal changed the course file"
  [[ $(timeout_now) == "$saver" ]] ||
    fail "after $signal the screen-saver timeout is $(timeout_now), not $saver"
}

for signal in TERM INT HUP; do
  play_until_signal "$signal" 300 660
done
# Off stays off, during the session and after it.
play_until_signal TERM 0 0
echo "PASS"
