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

share=$(( (seconds + 2) / 3 ))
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
