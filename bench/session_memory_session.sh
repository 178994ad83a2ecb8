#!/usr/bin/env bash
# session_memory_session.sh BUILD_DIR PRESENT: one session of three phases
# (7, 5 and 8 s, as bench/phase_timing_session.sh plays it) played by the
# real program on the current X display with VARNEL_PRESENT=PRESENT, its
# memory read from /proc every 20 ms. Prints one line:
#   PRESENT idle=KB peak=KB helpers=N helper=KB|-
# idle: the main window's resident size once painted and settled; peak: the
# program's high-water mark of resident memory (VmHWM) over the whole run,
# its children's not included; helpers: how many times it ran the GL probe
# helper, and helper: the highest peak of those runs (each counted and
# measured by /usr/bin/time, put in the staged folder in the helper's
# place). XDG_CACHE_HOME is the caller's (a fresh folder makes the first
# session's choice, a kept one a later session's). Run by
# bench/session_memory.sh on a virtual X server.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
present=${2:?present setting}
source "$here/../tests/e2e/e2e_lib.sh"
source "$here/../tests/e2e/session_lib.sh"

PHASES='[{"value": 10, "colour": 0}, {"value": 7, "colour": 512}, {"value": 12, "colour": 1024}]'
app="$E2E_TMP/app"
stage "$app"
rm -f "$app"/IN/*
mv "$app/varnel-gl-probe" "$app/varnel-gl-probe.real"
helper_log=$E2E_TMP/helper.log
: >"$helper_log"
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -a -o %q %q "$@"\n' "$helper_log" \
  "$app/varnel-gl-probe.real" >"$app/varnel-gl-probe"
chmod +x "$app/varnel-gl-probe"
course "$app/IN/memory.dat4" "{\"kind\": \"short\", \"title\": \"Memory\",
  \"entries\": [{\"name\": \"Memory\", \"session_count\": 10, \"session_dates\": [46000.5],
                 \"phases\": $PHASES, \"first_figure\": 4, \"last_figure\": 4}]}"

# status_kb PID FIELD: the field of /proc/PID/status in kB; empty once gone.
status_kb() {
  local key value rest
  while read -r key value rest; do
    [[ $key == "$2:" ]] && { echo "$value"; return; }
  done 2>/dev/null <"/proc/$1/status"
}

export VARNEL_PRESENT=$present
start "$app"
pid=$STARTED_PID
MAINWIN=$(wait_window "$MAIN") || exit 1
wait_painted "$MAINWIN"
# What the window costs at rest: the paints and the fonts' caches settle.
sleep 2
idle=$(status_kb "$pid" VmRSS)

peak=0
sample() {
  local hwm
  hwm=$(status_kb "$pid" VmHWM)
  [[ -n $hwm ]] && ((hwm > peak)) && peak=$hwm
}
# The first Start shows the instructions, the second plays the session.
click_and_wait_change "$MAINWIN" "$START_X" "$START_Y"
click_at "$MAINWIN" "$START_X" "$START_Y"
end=$((SECONDS + 60 + E2E_TIMEOUT))
# Until the program is a zombie: its status then holds no memory lines.
while [[ -n $(status_kb "$pid" VmHWM) ]] && ((SECONDS < end)); do
  sample
  sleep 0.02
done
expect_exit "$pid" 0 "the session"
helpers=$(grep -c '^[0-9]' "$helper_log")
helper=$(sort -n "$helper_log" | tail -n 1)
echo "$present idle=$idle peak=$peak helpers=$helpers helper=${helper:--}"
