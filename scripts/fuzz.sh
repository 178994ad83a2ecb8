#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded with the sample courses;
# fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$build"/IN/* "$work/corpus/"
if ! "$build/fuzz/course_reader_fuzz" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" "$work/corpus" \
     >"$work/log.txt" 2>&1; then
  tail -n 60 "$work/log.txt"
  echo "fuzz: course_reader_fuzz found a fault; the input is in $work/artifacts/" >&2
  exit 1
fi
tail -n 2 "$work/log.txt"
echo "fuzz: course_reader_fuzz ran ${seconds}s without a finding"
