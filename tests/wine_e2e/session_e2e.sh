#!/usr/bin/env bash
# Sessions of the Windows program under Wine, by the Linux program's steps:
# the display and its phases as an observer outside sees them, the date
# stamp, Escape and its question, an .arc4 course's splash and code image,
# and a completed course deleted. The courses are made and read by the
# Linux build's course tool, whose files are the Windows one's byte for byte.
set -uo pipefail
source "$(dirname "$0")/wine_lib.sh"
source "$WINE_ROOT/tests/e2e/session_lib.sh"

STAGE_PROGRAM=wine_stage
START_PROGRAM=wine_start
COURSE_TOOL="$E2E_BUILD_DIR/tools/varnel-course"
source "$WINE_ROOT/tests/e2e/session_steps.sh"
echo "PASS"
