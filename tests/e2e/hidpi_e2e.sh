#!/usr/bin/env bash
# The main window on a 3840x2160 screen of twice the usual density: with
# Xft.dpi 192 it is 1280x960, centred, its skin the 640x480 window's scaled
# up pixel for pixel and its text drawn at twice the size, and a click lands
# where the pointer is. GDK_SCALE wins over Xft.dpi, and `[Display] Scale=`
# in the ini file over both; a value it does not take is said on stderr.
set -uo pipefail

# A screen of its own, large enough for the doubled window.
# shellcheck disable=SC2034  # read by e2e_lib.sh
E2E_SCREEN=3840x2160x24
source "$(dirname "$0")/e2e_lib.sh"

app="$E2E_TMP/app"
stage "$app"
command -v xrdb >/dev/null || fail "xrdb is needed (package x11-xserver-utils)"
need_pil

# dpi VALUE: the X server's Xft.dpi (none: the resources emptied).
dpi() {
  if [[ $1 == none ]]; then
    xrdb -load /dev/null
  else
    echo "Xft.dpi: $1" | xrdb -load -
  fi
}

# scale_setting VALUE: [Display] Scale= in the staged ini file (none: no
# such line).
ini_base="$E2E_TMP/varnel.ini.base"
cp "$app/varnel.ini" "$ini_base"
scale_setting() {
  cp "$ini_base" "$app/varnel.ini"
  [[ $1 == none ]] || printf '\n[Display]\nScale=%s\n' "$1" >>"$app/varnel.ini"
}

# main_window W H WHAT [VAR=VALUE...]: starts the program with those
# variables and checks its main window (main_window_shown).
main_window() {
  env "${@:4}" true || fail "bad variables: ${*:4}"
  STARTED_OUT="$E2E_TMP/out.$$.$RANDOM"
  env "${@:4}" "$app/varnel" >"$STARTED_OUT" 2>&1 &
  STARTED_PID=$!
  E2E_PIDS+=("$STARTED_PID")
  main_window_shown "$1" "$2" "$3"
}

# The usual density: the picture to compare with.
dpi 96
scale_setting none
main_window 640 480 "Xft.dpi 96"
settled_shot "$E2E_TMP/one.png" "$WIN"
leave_main_window 1 "Xft.dpi 96"

# Twice the density: the same window twice as large.
dpi 192
main_window 1280 960 "Xft.dpi 192"
expect_same_skin "$E2E_TMP/one.png" "$WIN" 2 "the 1280x960 window is not the 640x480 one doubled"
echo "against the 640x480 window doubled: $SAME_SKIN_SAID"
# The text is the font's at twice the size, not the small text doubled.
shot "$E2E_TMP/two.png" "$WIN"
"$PY" - "$E2E_TMP/one.png" "$E2E_TMP/two.png" <<'PY' || fail "the text at 192 dpi is the small text doubled"
import sys
from PIL import Image, ImageChops
one = Image.open(sys.argv[1]).convert("RGB")
two = Image.open(sys.argv[2]).convert("RGB")
doubled = one.resize(two.size, Image.NEAREST)
# The course list's first row holds text in both.
box = (2 * 34, 2 * 31, 2 * (34 + 178), 2 * (31 + 19))
sys.exit(0 if ImageChops.difference(doubled.crop(box), two.crop(box)).getbbox() else 1)
PY
leave_main_window 2 "Xft.dpi 192"

# GDK_SCALE wins over Xft.dpi, either way.
main_window 640 480 "GDK_SCALE=1 with Xft.dpi 192" GDK_SCALE=1
leave_main_window 1 "GDK_SCALE=1"
dpi none
main_window 1280 960 "GDK_SCALE=2 without Xft.dpi" GDK_SCALE=2
leave_main_window 2 "GDK_SCALE=2"

# The ini file's setting wins over the desktop.
dpi 192
scale_setting 1
main_window 640 480 "Scale=1 with Xft.dpi 192"
leave_main_window 1 "Scale=1"
dpi none
scale_setting 2
main_window 1280 960 "Scale=2 without Xft.dpi"
leave_main_window 2 "Scale=2"

# A value it does not take: the desktop's factor, and a line on stderr.
dpi 192
scale_setting huge
main_window 1280 960 "Scale=huge with Xft.dpi 192"
leave_main_window 2 "Scale=huge"
grep -qF 'varnel: [Display] Scale=huge is not auto, 1, 2 or 3' "$STARTED_OUT" ||
  fail "Scale=huge: stderr said: $(cat "$STARTED_OUT")"
echo "PASS"
