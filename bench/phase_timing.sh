#!/usr/bin/env bash
# phase_timing.sh [--busy N] [--keep DIR] [BUILD_DIR [SIZE...]]: plays one
# real session (three phases, 3.5, 2.5 and 2 Hz) on a virtual X server of each
# screen size (default 1024x768 1920x1080 3840x2160), watched from outside by
# varnel-colour-trace, and prints per phase the half-periods' mean, standard
# deviation and worst distance from nominal. --busy N keeps N processors busy
# meanwhile (`yes` loops, ended afterwards); --keep DIR keeps the traces.
# Exits 1 when a phase's deviation is above 1.5 ms or a half-period is more
# than 8 ms off. BUILD_DIR: build/default.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
busy=0
keep=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --busy) busy=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--busy N] [--keep DIR] [BUILD_DIR [SIZE...]]" >&2; exit 2 ;;
  esac
done
build=$(cd "${1:-$here/../build/default}" && pwd) || exit 2
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
((${#sizes[@]})) || sizes=(1024x768 1920x1080 3840x2160)

loads=()
stop_loads() {
  local pid
  for pid in "${loads[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loads[@]}"; do wait "$pid" 2>/dev/null; done
  loads=()
}
trap stop_loads EXIT
for _ in $(seq "$busy"); do
  yes >/dev/null &
  loads+=($!)
done

status=0
for size in "${sizes[@]}"; do
  [[ -n $keep ]] && mkdir -p "$keep" && export PHASE_TIMING_TRACE="$keep/trace-$size.txt"
  VARNEL_XVFB_SCREEN="${size}x24" bash "$here/../scripts/with-xvfb.sh" \
    bash "$here/phase_timing_session.sh" "$build" || status=1
done
exit "$status"
