#!/usr/bin/env bash
# The layer check passes on the project's own tree, and fails on a copy with
# a planted include or link against the layers, or a system header in
# portable code, naming the file and line of each.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-includes.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$check" "$root"

plant() {  # FOLDER FILE LINE EXPECTED: copy the tree, add LINE to FILE, expect EXPECTED
  local copy="$work/$1"
  mkdir -p "$copy"
  (cd "$root" && tar cf - CMakeLists.txt cmake base platform renderer toolkit backends messages \
    course session display windows app tools) | tar xf - -C "$copy"
  printf '%s\n' "$3" >>"$copy/$2"
  local lines
  lines=$(wc -l <"$copy/$2")
  if out=$(python3 "$check" "$copy" 2>&1); then
    echo "FAIL: $1: the check passed with a planted fault"; exit 1
  fi
  grep -qF "$2:$lines: $4" <<<"$out" || { echo "FAIL: $1: not reported as expected:"; echo "$out"; exit 1; }
}

plant upward course/accounting.cpp '#include "windows/main_window.h"' 'course/ may not include'
plant app course/accounting.h '#include "app/program.h"' 'course/ may not include'
plant cycle platform/date_time.cpp '#include "toolkit/form.h"' 'platform/ may not include'
plant backend backends/sdl/sdl_presenter.cpp '#include "backends/x11/x_bell.h"' 'backends/sdl/ may not include'
plant system display/palette.cpp '#include <unistd.h>' 'portable code includes the system header <unistd.h>'
plant link_backend backends/sdl/CMakeLists.txt \
  'target_link_libraries(varnel_sdl PUBLIC varnel_x11)' \
  "backends/sdl/'s varnel_sdl may not link varnel_x11 (backends/x11/ is not below it)"
plant link_upward course/CMakeLists.txt \
  'varnel_library(varnel_course_more SOURCES more.cpp PUBLIC varnel_windows)' \
  "course/'s varnel_course_more may not link varnel_windows"
# Only a backend's own core may stand behind the platform's free functions.
plant link_platform backends/sdl/CMakeLists.txt \
  'target_link_libraries(varnel_platform INTERFACE varnel_sdl)' \
  "platform/'s varnel_platform may not link varnel_sdl"
plant link_other_core backends/x11/CMakeLists.txt \
  'target_link_libraries(varnel_platform INTERFACE varnel_posix_core)' \
  "platform/'s varnel_platform may not link varnel_posix_core"
# Outside the if() on the system, the Windows build links the Windows wiring.
plant link_both_systems tools/display_check/CMakeLists.txt \
  'target_link_libraries(varnel-display-check PRIVATE varnel_app)' \
  "tools/display_check/'s varnel-display-check may not link varnel_app (app/win32/ is not below it)"
echo "ok"
