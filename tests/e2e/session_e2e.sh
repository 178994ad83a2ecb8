#!/usr/bin/env bash
# One session from Start to the program's end, on the real program: the
# display and its phases, the date stamp, Escape and its question, an .arc4
# course's splash and code image, and a completed course deleted.
# With VARNEL_SCREENSHOT_DIR set, also saves the README's session pictures.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/session_lib.sh"

SHOTS=${VARNEL_SCREENSHOT_DIR:-}
source "$(dirname "$0")/session_steps.sh"
echo "PASS"
