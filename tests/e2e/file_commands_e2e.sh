#!/usr/bin/env bash
# The file commands on the real program: the texts of the spiritual-therapy
# entry in their window, Add through the desktop's file chooser (zenity), and
# Delete answered No, then Yes, on the course selected by a click.
# With VARNEL_SCREENSHOT_DIR set, also saves the README's text-window picture.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

MAIN='Информационная терапия'
DELETE_CAPTION='Удаление курса'  # message 11 of the staged varnel.ini
OPEN_TITLE='Открыть'  # the system's, in the staged varnel.ini's language
need_pil
SHOTS=${VARNEL_SCREENSHOT_DIR:-}
app="$E2E_TMP/app"
stage "$app"
# A bus without the desktop portal: Add's chooser is zenity.
private_bus
rm -f "$app"/IN/*

# Client points (windows/main_window_layout.h): the middle of the buttons,
# and of row R of a list.
ADD_X=$((81 + 65)) ADD_Y=$((392 + 12))
DEL_X=$((81 + 65)) DEL_Y=$((418 + 12))
EXIT_X=$((81 + 65)) EXIT_Y=$((444 + 12))
pl_row_y() { echo $((31 + 2 + $1 * 19 + 8)); }
organs_row_y() { echo $((27 + 2 + $1 * 19 + 8)); }

course() {
  "$app/varnel-course" make - "$1" <<<"$2" || fail "could not make $1"
}

# dark PNG X Y W H: how many nearly black pixels the area holds.
dark() {
  "$PY" - "$@" <<'EOF'
import sys
from PIL import Image
path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
area = Image.open(path).convert("RGB").crop((x, y, x + w, y + h))
print(sum(n for n, px in area.getcolors(w * h) if max(px) < 80))
EOF
}

# same_area A.png B.png X Y W H: whether both pictures show the area alike.
same_area() {
  "$PY" - "$@" <<'EOF'
import sys
from PIL import Image, ImageChops
a, b, x, y, w, h = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
box = (x, y, x + w, y + h)
diff = ImageChops.difference(Image.open(a).convert("RGB").crop(box),
                             Image.open(b).convert("RGB").crop(box))
sys.exit(0 if diff.getbbox() is None else 1)
EOF
}

PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'
# A .tk6 is listed after every .dat4, so the added course takes row 0 above it.
course "$app/IN/spirit.tk6" "{\"kind\": \"short\", \"title\": \"Духовная практика\",
  \"entries\": [{\"name\": \"Блок духовной терапии\", \"session_count\": 5, \"phases\": $PHASES,
                 \"texts\": [\"Примите удобное положение и дышите спокойно.\",
                             \"Каждый сеанс поддерживает равновесие тела и духа.\",
                             \"Благодарите себя за заботу о своём здоровье.\"]},
                {\"name\": \"Сердце\", \"session_count\": 5, \"phases\": $PHASES}]}"

start "$app"
PID=$STARTED_PID
MAINWIN=$(wait_window "$MAIN") || exit 1
wait_painted "$MAINWIN"
shot "$E2E_TMP/before.png" "$MAINWIN"

# -------------------------------------------------------------------------
# A double click on the spiritual-therapy entry: its texts in a window of
# their own, centred; OK closes it.
xdotool mousemove --window "$MAINWIN" $((233 + 60)) "$(organs_row_y 0)" sleep 0.1 \
  click --repeat 2 --delay 80 1
viewer=$(wait_window_where ' 687x334+' "text window") || exit 1
read -r x y w h < <(geometry "$viewer")
[[ "$x $y $w $h" == "168 217 687 334" ]] || fail "the text window is at $x,$y ${w}x$h, not centred 687x334"
# viewer_text: whether the text window shows its text now; sets ink.
viewer_text() {
  shot "$E2E_TMP/viewer.png" "$viewer"
  ink=$(dark "$E2E_TMP/viewer.png" 7 8 673 289)
  ((ink > 300))
}
eventually "$E2E_TIMEOUT" viewer_text
((ink > 300)) || fail "the text window shows no text ($ink dark pixels)"
[[ -z "$SHOTS" ]] || cp "$E2E_TMP/viewer.png" "$SHOTS/text-viewer.png"
click_at "$viewer" $((291 + 52)) $((304 + 12))
eventually "$E2E_TIMEOUT" none_where ' 687x334+' || fail "OK did not close the text window"

# -------------------------------------------------------------------------
# Add: the desktop's file chooser (zenity, as the bus has no portal) comes
# titled as the system's open dialog, modal to the main window; a course
# typed into it moves into IN, and the list is rebuilt with it.
spirit_row=0
if ! command -v zenity >/dev/null; then
  echo "SKIP: Add (zenity, the file chooser, is not installed)"
else
  outside="$E2E_TMP/outside"
  mkdir -p "$outside"
  course "$outside/added.dat4" "{\"kind\": \"short\", \"title\": \"Добавленный курс\",
    \"entries\": [{\"name\": \"Печень\", \"session_count\": 3, \"phases\": $PHASES}]}"
  cp "$outside/added.dat4" "$E2E_TMP/added.dat4"
  click_at "$MAINWIN" "$ADD_X" "$ADD_Y"
  chooser=$(wait_window_where "$CHOOSER" "file chooser") || exit 1
  belongs_to "$chooser" "$MAINWIN" "$OPEN_TITLE" "file chooser"
  xprop -id "$chooser" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
    fail "the file chooser is not modal: $(xprop -id "$chooser" _NET_WM_STATE)"
  choose_file "$outside/added.dat4" "$app/IN/added.dat4"
  [[ ! -e "$outside/added.dat4" ]] || fail "the chosen course was copied, not moved"
  cmp -s "$E2E_TMP/added.dat4" "$app/IN/added.dat4" || fail "the course changed on its way into IN"
  [[ -z $(windows_where '("zenity" "Zenity")') ]] || fail "the file chooser is still shown"
  kill -0 "$PID" 2>/dev/null || fail "the program ended after Add"
  # The added .dat4 comes first, so the course that was alone moves to row 1,
  # empty before.
  spirit_row=1
  second_listed() {
    shot "$E2E_TMP/after.png" "$MAINWIN"
    ! same_area "$E2E_TMP/before.png" "$E2E_TMP/after.png" 35 $((31 + 2 + 19)) 176 17
  }
  eventually "$E2E_TIMEOUT" second_listed || fail "the list shows no second course after Add"
fi

# -------------------------------------------------------------------------
# Delete on the course selected by a click: No keeps it, Yes deletes its file
# and only that one.
delete() {
  click_at "$MAINWIN" "$DEL_X" "$DEL_Y"
  box=$(wait_window "$DELETE_CAPTION") || exit 1
  press "$box" "$1"
  wait_gone "$DELETE_CAPTION"
}
click_at "$MAINWIN" $((34 + 60)) "$(pl_row_y "$spirit_row")"
delete Escape
# The box has gone, so the answer No has been taken.
[[ -e "$app/IN/spirit.tk6" ]] || fail "Delete answered No deleted the course"
delete Return
wait_file_gone "$app/IN/spirit.tk6"
if ((spirit_row == 1)); then
  [[ -e "$app/IN/added.dat4" ]] || fail "Delete removed a course that was not selected"
fi
kill -0 "$PID" 2>/dev/null || fail "the program ended after Delete"

click_at "$MAINWIN" "$EXIT_X" "$EXIT_Y"
expect_exit "$PID" 0 "Exit"
echo "PASS"
