#!/usr/bin/env bash
# phase_timing_session.sh BUILD_DIR [WINDOWS_BUILD_DIR]: one session of three
# phases (3.5, 2.5 and 2 Hz; 7, 5 and 8 s) played by the real program on the
# current X display, watched by varnel-colour-trace at the screen's centre
# every PHASE_TIMING_EVERY ms (default 0.1); prints each phase's half-periods
# and phase changes (bench/phase_timing.py) beside what the program's own
# sessions log says of them. The Linux program
# of BUILD_DIR, or with WINDOWS_BUILD_DIR the Windows program of that build
# under Wine (tests/wine_e2e/wine_lib.sh); the trace tool and the course tool
# are BUILD_DIR's either way, so that both programs are watched alike.
# PHASE_TIMING_TRACE: where the trace is kept; PHASE_TIMING_RECORD (with
# PHASE_TIMING_LABEL, "PROGRAM SIZE RUN"): a file the figures are added to
# as a JSON line; PHASE_TIMING_SERVER_RR and PHASE_TIMING_OBSERVER_RR: the
# SCHED_RR priorities of the X server (VARNEL_XVFB_PID) and the observer,
# 0 for none. Run by bench/phase_timing.sh, on a virtual X server of each
# size. PHASE_TIMING_DESKTOP (sway, sway-wayland, weston, mutter;
# tests/desktops/desktop_lib.sh): the Linux program plays on that
# compositor's Xwayland (natively under sway-wayland), nested on the
# virtual X server, and the observer reads the outer screen, where the
# compositor shows the frames.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ $# -ge 2 ]]; then
  program=windows
  source "$here/../tests/wine_e2e/wine_lib.sh"
else
  program=linux
  source "$here/../tests/e2e/e2e_lib.sh"
fi
source "$here/../tests/e2e/session_lib.sh"
outer=$DISPLAY
if [[ -n ${PHASE_TIMING_DESKTOP:-} ]]; then
  source "$here/../tests/desktops/desktop_lib.sh"
  start_desktop "$PHASE_TIMING_DESKTOP"
fi

MAIN='Информационная терапия'
START_X=$((81 + 65))
START_Y=$((366 + 12))
# A value v lasts v - v/3 seconds; the rate is that halved until below 4 Hz.
PHASES='[{"value": 10, "colour": 0}, {"value": 7, "colour": 512}, {"value": 12, "colour": 1024}]'
RATES=(3.5 2.5 2)

# As a desktop's compositor would run the X server.
if ((${PHASE_TIMING_SERVER_RR:-0})); then
  chrt -a -r -p "$PHASE_TIMING_SERVER_RR" "$VARNEL_XVFB_PID" || exit 1
fi
observer=()
((${PHASE_TIMING_OBSERVER_RR:-0})) && observer=(chrt -r "$PHASE_TIMING_OBSERVER_RR")

app="$E2E_TMP/app"
if [[ $program == windows ]]; then
  wine_stage "$app"
  COURSE_TOOL="$E2E_BUILD_DIR/tools/varnel-course"
else
  stage "$app"
fi
rm -f "$app"/IN/*
course "$app/IN/timing.dat4" "{\"kind\": \"short\", \"title\": \"Timing\",
  \"entries\": [{\"name\": \"Timing\", \"session_count\": 10, \"session_dates\": [46000.5],
                 \"phases\": $PHASES, \"first_figure\": 4, \"last_figure\": 4}]}"

if [[ ${PHASE_TIMING_DESKTOP:-} == sway-wayland ]]; then
  # A native Wayland window is no X window to find and click: the desktop
  # tests' own steps find it in sway's tree and press Start through sway's
  # seat (the instructions, then the session).
  set -- "$E2E_BUILD_DIR" "$PHASE_TIMING_DESKTOP"
  SHOTS_NAME=bench-$PHASE_TIMING_DESKTOP
  source "$here/../tests/desktops/desktop_session_lib.sh"
  open_course timing
  pid=$PID
  wait_shown Monitor1 >/dev/null || exit 1
else
  if [[ $program == windows ]]; then
    wine_start "$app"
  else
    start "$app"
  fi
  pid=$STARTED_PID
  main=$(wait_window "$MAIN") || exit 1
  wait_painted "$main"
  # The first Start shows the instructions, the second plays the session.
  click_and_wait_change "$main" "$START_X" "$START_Y"
  click_at "$main" "$START_X" "$START_Y"
  monitor=$(wait_window Monitor1) || exit 1
fi
trace=$E2E_TMP/trace
observed=(--window "${monitor:-}" --for 120)
# Under a compositor: the outer screen's centre, as a person would see it,
# for the session's 20 s and some (no window's end ends the trace there).
[[ -n ${PHASE_TIMING_DESKTOP:-} ]] && observed=(--for 30)
DISPLAY=$outer "${observer[@]}" "$E2E_BUILD_DIR/tools/screenshot/varnel-colour-trace" "$trace" \
  "${observed[@]}" --every "${PHASE_TIMING_EVERY:-0.1}" &
trace_pid=$!
E2E_PIDS+=("$trace_pid")
wait_exit "$trace_pid" $((30 + E2E_TIMEOUT))
expect_exit "$pid" 0 "the session"
if [[ $program == windows ]]; then
  # Wine's own processes end a moment after the program; the next session,
  # on another X server, must not find them still bound to this one.
  WINEPREFIX="${VARNEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-wine}" \
    timeout "$E2E_TIMEOUT" wineserver -w
fi
# The machine's load beside the figures: other work on it shows in them.
echo "$program${PHASE_TIMING_DESKTOP:+ under $PHASE_TIMING_DESKTOP} on screen $(DISPLAY=$outer xdpyinfo | sed -n 's/ *dimensions: *\([0-9x]*\) pixels.*/\1/p')" \
  "(real-time request ${VARNEL_REALTIME:-on}; ended $(date +%T)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)):"
cp "$trace" "${PHASE_TIMING_TRACE:-/dev/null}" 2>/dev/null
record=()
# A compositor shows whole refreshes: at 60 Hz a 142 ms half-period is the
# best mix of 8 and 9 of them (SD 8.3 ms), each off by up to one refresh.
[[ -n ${PHASE_TIMING_DESKTOP:-} ]] && record+=(--sd 9 --off 17)
[[ -n ${PHASE_TIMING_RECORD:-} ]] &&
  record+=(--record "$PHASE_TIMING_RECORD" --label "${PHASE_TIMING_LABEL:-$program}")
"$PY" "$here/phase_timing.py" "$trace" "${RATES[@]}" --log "$app/sessions.jsonl" "${record[@]}"
