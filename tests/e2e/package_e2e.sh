#!/usr/bin/env bash
# The Debian package as a user gets it: made from the build under test by
# scripts/package.sh (which runs lintian and the desktop validators), then
# unpacked without installing it, its program folder made read-only, and the
# program run from it for a user with a fresh home folder. Its data must
# land in the user's data folder and nowhere in the program folder: the
# samples listed from there (the window as the portable copy shows it), Add
# moving a course into the user's IN, a short session stamped in the user's
# copy, and a damaged ini of the user's treated as one beside the program.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/session_lib.sh"

for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed (scripts/deps.sh)"; exit 77; }
done
need_pil
MAIN='Информационная терапия'
START_X=$((81 + 65)) START_Y=$((366 + 12))
ADD_X=$((81 + 65)) ADD_Y=$((392 + 12))
EXIT_X=$((81 + 65)) EXIT_Y=$((444 + 12))
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

VARNEL_PACKAGE_DIR="$E2E_TMP/deb" bash "$source_dir/scripts/package.sh" \
  --built "$E2E_BUILD_DIR" >"$E2E_TMP/package.log" 2>&1 ||
  { cat "$E2E_TMP/package.log" >&2; fail "scripts/package.sh failed"; }
deb=$(tail -n 1 "$E2E_TMP/package.log")
[[ -f "$deb" ]] || fail "no package: $(tail -n 5 "$E2E_TMP/package.log")"
echo "package: $(basename "$deb"), $(grep '^package: Depends' "$E2E_TMP/package.log")"

root="$E2E_TMP/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
program="$root/usr/lib/varnel"
for name in varnel varnel-course varnel-display-check; do
  [[ -x "$root/usr/bin/$name" ]] || fail "/usr/bin/$name is not in the package"
done
chmod -R a-w "$program"
# Removable again afterwards by a user other than root.
trap 'chmod -R u+w "$root"; e2e_cleanup' EXIT
# What the program folder holds, to the byte, before the program runs.
listing() { (cd "$program" && find . -printf '%p %s %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
listing >"$E2E_TMP/program.before"

export HOME="$E2E_TMP/home"
unset XDG_DATA_HOME
# The first start of the installed copy picks the language from the locale:
# Russian where it is compared with the portable copy (whose ini selects
# Russian), the rest of the locale as the machine's.
unset LC_ALL LC_MESSAGES
mkdir -p "$HOME"
data="$HOME/.local/share/varnel"
app="$root/usr/bin"  # the course tool, as the user calls it

# main_window DIR PICTURE: starts the program in DIR and saves its painted
# main window; sets PID and MAINWIN. The pointer stays off the window, whose
# buttons light up under it.
main_window() {
  xdotool mousemove 0 0
  start "$1"
  PID=$STARTED_PID
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
  shot "$2" "$MAINWIN"
}

# close_main: Exit, and the program ends.
close_main() {
  click_at "$MAINWIN" "$EXIT_X" "$EXIT_Y"
  expect_exit "$PID" 0 "$1"
}

# -------------------------------------------------------------------------
# The portable copy of the same build, for the picture of its main window.
portable="$E2E_TMP/portable"
stage "$portable"
main_window "$portable" "$E2E_TMP/portable.png"
close_main "Exit in the portable copy"
[[ ! -e "$data" ]] || fail "the portable copy made the user's data folder"

# -------------------------------------------------------------------------
# First start of the installed copy: the shipped ini and samples copied into
# the user's data folder, listed from there as the portable copy lists them.
PROGRAM_ENV=LC_MESSAGES=ru_RU.UTF-8 main_window "$app" "$E2E_TMP/installed.png"
cmp -s <(cd "$program/IN" && md5sum -- * | sort) <(cd "$data/IN" && md5sum -- * | sort) ||
  fail "the user's IN does not hold the sample courses: $(ls "$data/IN" 2>&1)"
cmp -s "$program/varnel.ini" "$data/varnel.ini" || fail "no copy of the ini file in $data: $(ls -a "$data")"
"$PY" - "$E2E_TMP/portable.png" "$E2E_TMP/installed.png" <<'EOF' ||
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:])
sys.exit(0 if a.size == b.size and ImageChops.difference(a, b).getbbox() is None else 1)
EOF
  fail "the installed copy's main window differs from the portable copy's"

# Add: the chosen course moves into the user's IN.
PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'
outside="$E2E_TMP/outside"
mkdir -p "$outside"
course "$outside/short.dat4" "{\"kind\": \"short\", \"title\": \"Короткий курс\",
  \"entries\": [{\"name\": \"Печень\", \"session_count\": 5, \"phases\": $PHASES}]}"
if ! command -v zenity >/dev/null; then
  echo "SKIP: Add (zenity, the file chooser, is not installed)"
  cp "$outside/short.dat4" "$data/IN/"
else
  click_at "$MAINWIN" "$ADD_X" "$ADD_Y"
  choose_file "$outside/short.dat4" "$data/IN/short.dat4"
  [[ ! -e "$outside/short.dat4" ]] || fail "the chosen course was copied, not moved"
  eventually "$E2E_TIMEOUT" none_where "$CHOOSER" ||
    fail "the file chooser is still shown"
fi
close_main "Exit after Add"

# -------------------------------------------------------------------------
# A short session of the added course, alone in the user's IN: it plays and
# is stamped in the user's copy.
mkdir -p "$E2E_TMP/samples"
find "$data/IN" -type f ! -name short.dat4 -exec mv -t "$E2E_TMP/samples" {} +
main_window "$app" "$E2E_TMP/before-session.png"
play_to_the_end "$data/IN/short.dat4"
"$PY" - "$data/sessions.jsonl" <<'EOF' || fail "the session is not in the user's sessions log"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert [json.loads(l)["outcome"] for l in lines] == ["completed"], lines
EOF

# -------------------------------------------------------------------------
# A damaged ini in the user's folder is read as the program reads one beside
# it: no language in it, so language 0, stored back, and empty texts; the
# shipped one does not replace it.
printf 'PK\003\004\000\377\376 torn off in the middle of a wri' >"$data/varnel.ini"
cp "$data/varnel.ini" "$E2E_TMP/damaged.ini"
main_window "$app" "$E2E_TMP/damaged.png"
close_main "Exit with a damaged ini"
cmp -s <(head -c "$(stat -c %s "$E2E_TMP/damaged.ini")" "$data/varnel.ini") "$E2E_TMP/damaged.ini" ||
  fail "the damaged ini was replaced, not written on"
[[ $(tail -n 2 "$data/varnel.ini" | tr -d '\r') == $'[Langs]\nActiveLang=0' ]] ||
  fail "the language was not stored in the user's ini: $(tail -n 2 "$data/varnel.ini")"

# -------------------------------------------------------------------------
# Another user's first start in an English locale: the copy selects English
# (1) and is otherwise the shipped file; a later start keeps the user's
# choice whatever the locale.
HOME="$E2E_TMP/home-en"
mkdir -p "$HOME"
data="$HOME/.local/share/varnel"
PROGRAM_ENV=LANG=en_US.UTF-8 main_window "$app" "$E2E_TMP/english.png"
close_main "Exit in an English locale"
diff <(sed 's/^ActiveLang=0/ActiveLang=1/' "$program/varnel.ini") "$data/varnel.ini" >&2 ||
  fail "the English user's ini is not the shipped one selecting English"
sed -i 's/^ActiveLang=1/ActiveLang=0/' "$data/varnel.ini"
PROGRAM_ENV=LANG=en_US.UTF-8 main_window "$app" "$E2E_TMP/english-again.png"
close_main "Exit after choosing Russian"
cmp -s "$program/varnel.ini" "$data/varnel.ini" || fail "the user's choice of Russian was not kept"

# -------------------------------------------------------------------------
listing >"$E2E_TMP/program.after"
diff "$E2E_TMP/program.before" "$E2E_TMP/program.after" >&2 ||
  fail "the program folder changed"
echo "package: the unpacked program keeps its data in $data"
