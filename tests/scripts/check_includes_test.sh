#!/usr/bin/env bash
# The layer check passes on the project's own tree, and fails on a copy with
# a planted include against the layers, or a system header in portable code,
# naming the file and line of each.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-includes.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$check" "$root"

plant() {  # FOLDER FILE LINE EXPECTED: copy the tree, add LINE to FILE, expect EXPECTED
  local copy="$work/$1"
  mkdir -p "$copy"
  (cd "$root" && tar cf - base platform renderer toolkit backends messages course session display \
    windows app tools) | tar xf - -C "$copy"
  printf '%s\n' "$3" >>"$copy/$2"
  local lines
  lines=$(wc -l <"$copy/$2")
  if out=$(python3 "$check" "$copy" 2>&1); then
    echo "FAIL: $1: the check passed with a planted include"; exit 1
  fi
  grep -qF "$2:$lines: $4" <<<"$out" || { echo "FAIL: $1: not reported as expected:"; echo "$out"; exit 1; }
}

plant upward course/accounting.cpp '#include "windows/main_window.h"' 'course/ may not include'
plant app course/accounting.h '#include "app/program.h"' 'course/ may not include'
plant cycle platform/date_time.cpp '#include "toolkit/form.h"' 'platform/ may not include'
plant backend backends/sdl/sdl_presenter.cpp '#include "backends/x11/x_bell.h"' 'backends/sdl/ may not include'
plant system display/palette.cpp '#include <unistd.h>' 'portable code includes the system header <unistd.h>'
echo "ok"
