#!/usr/bin/env bash
# phase_timing.sh [--windows [WINDOWS_BUILD_DIR]] [--no-linux] [--runs N]
#                 [--cpus LIST] [--busy N] [--every MS] [--realtime on|off|both]
#                 [--server-rr N] [--observer-rr N] [--keep DIR]
#                 [--desktops LIST] [BUILD_DIR [SIZE...]]:
# plays one real session (three phases, 3.5, 2.5 and 2 Hz) on a virtual X
# server of each screen size (default 1024x768 1920x1080 3840x2160), watched
# from outside by varnel-colour-trace, and prints per phase the half-periods'
# mean, standard deviation and worst distance from nominal, and for each
# phase change the dark time seen against the time due, beside the
# program's own figures from its sessions log.
#   --windows    also plays it with the Windows program of WINDOWS_BUILD_DIR
#                (default build/windows) under Wine, right after the Linux
#                program's at each size, watched by the same Linux tools;
#                the Wine prefix is VARNEL_WINEPREFIX's, as for wine-run.sh.
#   --no-linux   leaves the Linux program out (with --windows).
#   --runs N     plays each program's session N times at each size.
#   --cpus LIST  runs everything (the X servers, the programs, Wine, the
#                observer and any --busy load) on those processors only
#                (taskset -c LIST), away from other work on the machine.
#   --busy N     keeps N processors busy meanwhile: `yes` loops on the
#                processors of --cpus (they inherit its pinning), ended by
#                their pids afterwards.
#   --realtime on|off|both
#                whether the programs ask for real-time scheduling for their
#                timing threads (on, the default) or not (off: they run with
#                VARNEL_REALTIME=off), or each session both ways in turn,
#                side by side in the table ("linux" and "linux-nort").
#   --server-rr N
#                runs each X server at SCHED_RR priority N, as a desktop's
#                compositor runs (KWin asks for SCHED_RR 1 for itself).
#   --observer-rr N
#                runs the observer at SCHED_RR priority N, so that a busy
#                machine delays its samples no more than a camera's.
#   --every MS   how often the observer reads the screen's centre (default
#                0.1 ms: a millisecond's reading would blur the phase
#                changes' half-millisecond limit).
#   --keep DIR   keeps the traces there.
#   --desktops LIST  plays the Linux program instead under each of those
#                compositors (comma-separated: sway, weston, mutter) on its
#                Xwayland, or natively under sway (sway-wayland), nested on
#                the virtual X server of each size (1024x768 by default), the
#                observer on the outer screen; the table then sets the
#                sessions log's figures (mean, SD, missed refreshes, refresh
#                rate, where its stamps came from) against the observer's.
# Ends with tables of every run, the programs side by side. Exits 1 when a
# phase's deviation is above 1.5 ms, a half-period is more than 8 ms off or
# a phase change more than 0.5 ms.
# BUILD_DIR: build/default, the Linux build (whose tools watch both).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: $0 [--windows [WINDOWS_BUILD_DIR]] [--no-linux] [--runs N] [--cpus LIST] [--busy N] [--every MS] [--realtime on|off|both] [--server-rr N] [--observer-rr N] [--keep DIR] [--desktops LIST] [BUILD_DIR [SIZE...]]"
desktops=
busy=0
every=0.1
realtime=on
server_rr=0
observer_rr=0
keep=
windows=
linux=1
runs=1
cpus=
all=("$@")
# Whether the directory is a build made with the MinGW-w64 cross toolchain.
windows_build() {
  grep -qs '^CMAKE_TOOLCHAIN_FILE:.*mingw' "$1/CMakeCache.txt"
}
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --busy) busy=$2; shift 2 ;;
    --realtime) realtime=$2; shift 2 ;;
    --server-rr) server_rr=$2; shift 2 ;;
    --observer-rr) observer_rr=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    --no-linux) linux=; shift ;;
    --desktops) desktops=$2; shift 2 ;;
    --windows)
      shift
      windows=$here/../build/windows
      # Its directory is optional: taken when the next argument is a
      # Windows build, else that argument is the Linux build.
      if [[ $# -gt 0 && $1 != --* ]] && windows_build "$1"; then
        windows=$1
        shift
      fi
      ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $busy =~ ^[0-9]+$ && $every =~ ^[0-9]*\.?[0-9]+$ &&
  $realtime =~ ^(on|off|both)$ && $server_rr =~ ^[0-9]+$ && $observer_rr =~ ^[0-9]+$ ]] ||
  { echo "$usage" >&2; exit 2; }
[[ -n $linux || -n $windows ]] || { echo "$0: --no-linux leaves no program" >&2; exit 2; }
if [[ -n $cpus && -z ${PHASE_TIMING_PINNED:-} ]]; then
  PHASE_TIMING_PINNED=1 exec taskset -c "$cpus" "$BASH" "$0" "${all[@]}"
fi
build=$(cd "${1:-$here/../build/default}" && pwd) || exit 2
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
if [[ -n $desktops ]]; then
  [[ $desktops =~ ^(sway|sway-wayland|weston|mutter)(,(sway|sway-wayland|weston|mutter))*$ ]] || { echo "$usage" >&2; exit 2; }
  [[ -z $windows ]] || { echo "$0: --desktops plays the Linux program only" >&2; exit 2; }
  ((${#sizes[@]})) || sizes=(1024x768)
fi
((${#sizes[@]})) || sizes=(1024x768 1920x1080 3840x2160)
if [[ -n $windows ]]; then
  windows=$(cd "$windows" && pwd) || exit 2
  windows_build "$windows" || { echo "$0: $windows is no Windows build" >&2; exit 2; }
fi

loads=()
record=$(mktemp)
stop_loads() {
  local pid
  for pid in "${loads[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loads[@]}"; do wait "$pid" 2>/dev/null; done
  loads=()
  rm -f "$record"
}
trap stop_loads EXIT
for _ in $(seq "$busy"); do
  yes >/dev/null &
  loads+=($!)
done

[[ -n $cpus ]] && echo "on processors $cpus"
((busy)) && echo "with $busy busy loops"
((server_rr)) && echo "the X servers at SCHED_RR $server_rr"
((observer_rr)) && echo "the observer at SCHED_RR $observer_rr"
status=0
export PHASE_TIMING_RECORD=$record PHASE_TIMING_EVERY=$every \
  PHASE_TIMING_SERVER_RR=$server_rr PHASE_TIMING_OBSERVER_RR=$observer_rr
ways=(on)
[[ $realtime == off ]] && ways=(off)
[[ $realtime == both ]] && ways=(on off)
for size in "${sizes[@]}"; do
  for run in $(seq "$runs"); do
    programs=()
    if [[ -n $desktops ]]; then
      IFS=, read -ra programs <<<"$desktops"
    else
      [[ -n $linux ]] && programs+=(linux)
      [[ -n $windows ]] && programs+=(windows)
    fi
    for program in "${programs[@]}"; do
      for way in "${ways[@]}"; do
        dirs=("$build")
        [[ $program == windows ]] && dirs+=("$windows")
        export PHASE_TIMING_DESKTOP=
        [[ -n $desktops ]] && PHASE_TIMING_DESKTOP=$program
        label=$program
        [[ $way == off ]] && label=$program-nort
        export PHASE_TIMING_LABEL="$label $size $run"
        if [[ -n $keep ]]; then
          mkdir -p "$keep"
          export PHASE_TIMING_TRACE="$keep/trace-$label-$size-$run.txt"
        fi
        VARNEL_REALTIME=$way VARNEL_XVFB_SCREEN="${size}x24" \
          bash "$here/../scripts/with-xvfb.sh" \
          bash "$here/phase_timing_session.sh" "${dirs[@]}" || status=1
      done
    done
  done
done
echo
echo "half-periods seen from outside (ms; worst: the farthest from nominal):"
if [[ -n $desktops ]]; then
  /usr/bin/python3 "$here/phase_timing.py" --log-table "$record"
else
  /usr/bin/python3 "$here/phase_timing.py" --table "$record"
fi
exit "$status"
