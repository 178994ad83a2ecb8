#!/usr/bin/env bash
# The Windows program under Wine on a 3840x2160 screen: with the system's
# DPI at 192 (LogPixels in the prefix) its main window is 1280x960, centred,
# the 640x480 window of 96 DPI scaled up but for its text, and Exit is
# clicked where it shows; `[Display] Scale=1` keeps it 640x480.
set -uo pipefail
# shellcheck disable=SC2034  # read by e2e_lib.sh
E2E_SCREEN=3840x2160x24
source "$(dirname "$0")/wine_lib.sh"

need_pil
app="$E2E_TMP/app"
wine_stage "$app"

# The prefix's DPI, given back as it was whatever the test does.
DESKTOP='HKCU\Control Panel\Desktop'
before=$(wine_run reg query "$DESKTOP" /v LogPixels 2>/dev/null | tr -d '\r' |
  sed -n 's/.*LogPixels *REG_DWORD *0x\([0-9a-f]*\).*/\1/p')
restore_dpi() {
  if [[ -n "$before" ]]; then
    wine_run reg add "$DESKTOP" /v LogPixels /t REG_DWORD /d $((16#$before)) /f >/dev/null
  else
    wine_run reg delete "$DESKTOP" /v LogPixels /f >/dev/null 2>&1
  fi
}
trap 'restore_dpi; wine_cleanup; wine_server_restart' EXIT
wine_server_restart
dpi() {
  wine_run reg add "$DESKTOP" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null ||
    fail "could not set LogPixels"
}

# main_window W H WHAT: starts the program and checks its main window.
main_window() {
  wine_start "$app"
  main_window_shown "$1" "$2" "$3"
}

dpi 96
main_window 640 480 "96 DPI"
settled_shot "$E2E_TMP/one.png" "$WIN"
leave_main_window 1 "96 DPI"

dpi 192
main_window 1280 960 "192 DPI"
expect_same_skin "$E2E_TMP/one.png" "$WIN" 2 "the 1280x960 window is not the 640x480 one doubled"
echo "against the 640x480 window doubled: $SAME_SKIN_SAID"
leave_main_window 2 "192 DPI"

printf '\r\n[Display]\r\nScale=1\r\n' >>"$app/varnel.ini"
main_window 640 480 "Scale=1 at 192 DPI"
leave_main_window 1 "Scale=1"
echo "PASS"
