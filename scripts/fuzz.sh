#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded with the files the build
# makes (sample courses, the resource library); fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
work="$build/fuzz-work"
rm -rf "$work"

# fuzz TARGET SECONDS SEED...
fuzz() {
  local target="$1" time="$2"
  shift 2
  local dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$@" "$dir/corpus/"
  if ! "$build/fuzz/$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log.txt" 2>&1; then
    tail -n 60 "$dir/log.txt"
    echo "fuzz: $target found a fault; the input is in $dir/artifacts/" >&2
    exit 1
  fi
  echo "fuzz: $target ran ${time}s without a finding ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' || echo '?') runs)"
}

share=$(( (seconds + 3) / 4 ))
fuzz course_reader_fuzz "$share" "$build"/IN/*
fuzz resource_module_fuzz "$share" "$build"/dll/datares.dll
# Small bitmaps of both depths and row orders as seeds.
seeds="$work/bmp-seeds"
mkdir -p "$seeds"
/usr/bin/python3 - "$seeds" <<'PY'
import sys
from PIL import Image
image = Image.new("RGB", (13, 7), (0, 255, 0))
image.putpixel((3, 2), (200, 10, 40))
image.save(f"{sys.argv[1]}/rgb.bmp")
image.convert("RGBA").save(f"{sys.argv[1]}/rgba.bmp")
PY
fuzz bmp_texture_fuzz "$share" "$seeds"/*
# A session record line as the program writes it.
mkdir -p "$work/record-seeds"
printf '%s' '{"time":"2026-12-14T23:05:00+01:00","course_file":"K\u00fcrs \"1\".dat4","entry":"Утро","outcome":"completed","presentation":"gpu","refresh_hz":60,"phases":[{"rate_hz":3.5,"duration_s":60,"measured_s":60.012345,"cycles":210,"half_period_mean_ms":142.857,"half_period_sd_ms":1.024,"missed_refreshes":0,"clock_steps":0},{"rate_hz":2.5,"duration_s":45,"measured_s":45,"cycles":112,"half_period_mean_ms":200,"half_period_sd_ms":0.5,"missed_refreshes":2,"clock_steps":1},{"rate_hz":2,"duration_s":30,"measured_s":29.99,"cycles":60,"half_period_mean_ms":250.001,"half_period_sd_ms":3.25,"missed_refreshes":null,"clock_steps":0}]}' >"$work/record-seeds/completed.json"
fuzz session_record_fuzz "$share" "$work"/record-seeds/*
