#!/usr/bin/env bash
# Add in the Windows program under Wine: the system's open dialog, titled as
# the system titles it in the message table's language and owned by the main
# window, driven from the keyboard, moves a course whose name is Cyrillic
# into IN, and the list is rebuilt with it.
set -uo pipefail
source "$(dirname "$0")/wine_lib.sh"
source "$WINE_ROOT/tests/e2e/session_lib.sh"

COURSE_TOOL="$E2E_BUILD_DIR/tools/varnel-course"
ADD_X=$((81 + 65)) ADD_Y=$((392 + 12))
EXIT_X=$((81 + 65)) EXIT_Y=$((444 + 12))
OPEN_TITLE='Открыть'  # the system's, in the staged varnel.ini's language
DIALOG="\"$OPEN_TITLE\": (\"varnel.exe\""
need_pil
app="$E2E_TMP/app"
wine_stage "$app"
rm -f "$app"/IN/*
PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'
course "$app/IN/first.dat4" "{\"kind\": \"short\", \"title\": \"Первый курс\",
  \"entries\": [{\"name\": \"Сердце\", \"session_count\": 5, \"phases\": $PHASES}]}"
outside="$E2E_TMP/outside"
mkdir -p "$outside"
name='Курс печени.dat4'
course "$outside/$name" "{\"kind\": \"short\", \"title\": \"Добавленный курс\",
  \"entries\": [{\"name\": \"Печень\", \"session_count\": 3, \"phases\": $PHASES}]}"
cp "$outside/$name" "$E2E_TMP/added.dat4"

wine_start "$app"
pid=$STARTED_PID
win=$(wait_window "$MAIN") || exit 1
wait_painted "$win"
shot "$E2E_TMP/before.png" "$win"

click_at "$win" "$ADD_X" "$ADD_Y"
dialog=$(wait_window_where "$DIALOG" "open dialog") || exit 1
# Wine tells the window manager of an owned window's owner.
belongs_to "$dialog" "$win" "$OPEN_TITLE" "open dialog"
# The file name field has the keys when the dialog opens: the whole Windows
# path of the course, pasted (xdotool types letters the keyboard map lacks
# by remapping a key for each, which a busy Wine reads after the map has
# changed back), then Return.
command -v xclip >/dev/null || fail "xclip is needed (package xclip)"
printf '%s' "$(wine_path "$outside/$name")" | xclip -selection clipboard -quiet &
E2E_PIDS+=($!)
timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$dialog" key ctrl+v sleep 0.5 key Return ||
  fail "could not paste into the open dialog"
wait_file "$app/IN/$name"
[[ ! -e "$outside/$name" ]] || fail "the chosen course was copied, not moved"
cmp -s "$E2E_TMP/added.dat4" "$app/IN/$name" || fail "the course changed on its way into IN"
eventually "$E2E_TIMEOUT" none_where "$DIALOG" || fail "the open dialog is still shown"
kill -0 "$pid" 2>/dev/null || fail "the program ended after Add"

# The list's second row, empty before, now holds a course.
second_listed() {
  shot "$E2E_TMP/after.png" "$win"
  "$PY" - "$E2E_TMP/before.png" "$E2E_TMP/after.png" <<'PY'
import sys
from PIL import Image, ImageChops
box = (35, 31 + 2 + 19, 35 + 176, 31 + 2 + 19 + 17)
a, b = (Image.open(p).convert("RGB").crop(box) for p in sys.argv[1:])
sys.exit(0 if ImageChops.difference(a, b).getbbox() else 1)
PY
}
eventually "$E2E_TIMEOUT" second_listed || fail "the list shows no second course after Add"

click_at "$win" "$EXIT_X" "$EXIT_Y"
expect_exit "$pid" 0 "Exit"
echo "PASS"
