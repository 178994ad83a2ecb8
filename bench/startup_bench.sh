#!/usr/bin/env bash
# Start-up of the program against a bare SDL2 program, in one run: the time
# from process start to the first painted main window (the program ends right
# after it), with 70 courses of 256 entries in IN, and the peak resident
# memory of each. Needs an X display (use scripts/with-xvfb.sh).
#   bench/startup_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build directory}
runs=${2:-20}
[[ -n "${DISPLAY:-}" ]] || { echo "startup_bench: no X display" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/app" >/dev/null
rm -f "$work/app/IN/"*

# One course of 256 entries, copied 70 times over the three kinds.
python3 - "$work/full.json" <<'PY'
import json, sys
entries = [{"name": f"Entry {i}", "session_count": 10, "session_dates": [46360.5],
            "phases": [{"value": 30, "colour": 100}, {"value": 100, "colour": 600},
                       {"value": 180, "colour": 1200}]} for i in range(256)]
json.dump({"title": "Full course", "entries": entries}, open(sys.argv[1], "w"))
PY
for kind in dat4:23 arc4:23 tk6:24; do
  ext=${kind%%:*}
  for i in $(seq 1 "${kind##*:}"); do
    "$work/app/varnel-course" make "$work/full.json" "$work/app/IN/course$i.$ext" 2>/dev/null
  done
done

# measure NAME COMMAND...: median and best wall time in ms, peak RSS in MB.
measure() {
  local name=$1
  shift
  local times=() rss=0
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
    local r
    r=$(tail -n 1 "$work/rss")
    ((r > rss)) && rss=$r
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local median best
  median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
  best=$(head -n 1 <<<"$sorted")
  awk -v n="$name" -v m="$median" -v b="$best" -v r="$rss" 'BEGIN {
    printf "%-28s median %6.1f ms   best %6.1f ms   peak RSS %5.1f MB\n", n, m / 1000, b / 1000, r / 1024 }'
}

# The same locale for both: a UTF-8 one, as on a desktop (it makes SDL load
# the input method tables).
export LC_ALL=C.UTF-8
measure "bare SDL2 window" "$build/bench/bare_sdl_window"
VARNEL_EXIT_AFTER_FIRST_PAINT=1 measure "varnel, 70 x 256 courses" "$work/app/varnel"
