#!/usr/bin/env bash
# The Windows installer and the portable zip as a user gets them, made by
# scripts/package-windows.sh from the build under test. The zip holds the
# program folder. The installer, run silently in the Wine prefix, puts the
# same files and its marker into Program Files, a Start-menu entry for the
# program and the uninstaller's key into the 64-bit registry. The program
# started from that entry keeps its data in %LOCALAPPDATA%\Varnel (the
# samples there at the first start, a session stamped and logged there) and
# writes nothing into its own folder, which Wine lets everyone write. The
# silent uninstall, run as the key says, removes the program and leaves the
# user's data.
#
# The prefix's installation and data folder are its own: whatever an
# earlier run left of them is removed first, and they are removed again at
# the end.
set -uo pipefail
source "$(dirname "$0")/wine_lib.sh"
source "$WINE_ROOT/tests/e2e/session_lib.sh"

command -v makensis >/dev/null || { echo "SKIP: makensis is not installed (scripts/deps.sh)"; exit 77; }
need_pil
# The shortcut's Russian name reaches Wine on its command line, which Wine
# reads in the locale's character set.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
EXIT_X=$((81 + 65)) EXIT_Y=$((444 + 12))
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel'
PREFIX=${VARNEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-wine}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINE_BUILD_DIR/CMakeCache.txt")

# Where the installer and the program put things in this prefix, as Wine
# names them.
program_win="$(wine_env ProgramW6432)\\Varnel"
local_win=$(wine_env LOCALAPPDATA)
menu_win="$(wine_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs"
[[ $program_win == ?:\\*\\Varnel && $local_win == ?:\\* && $menu_win == ?:\\* ]] ||
  fail "the prefix names no Program Files, local application data or ProgramData"
program=$(wine_unix_path "$program_win")
data="$(wine_unix_path "$local_win")/Varnel"
shortcut="$(wine_unix_path "$menu_win")/$MAIN.lnk"
[[ $program == /* && $data == /* && $shortcut == /* ]] || fail "winepath gave no Linux paths"

# installed_pids: the prefix's programs running from the installed folder.
installed_pids() {
  local pid
  for pid in $(pgrep -f "^${program_win//\\/\\\\}\\\\"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$PREFIX" && echo "$pid"
  done
}
remove_installation() {
  local pid
  for pid in $(installed_pids); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$program" "$data" "$shortcut"
  wine_run reg delete "$KEY" /f >/dev/null 2>&1
}
trap 'remove_installation; wine_cleanup' EXIT
remove_installation

# -------------------------------------------------------------------------
# Both files, named by the version.
out="$E2E_TMP/package"
VARNEL_PACKAGE_DIR="$out" bash "$WINE_ROOT/scripts/package-windows.sh" --built "$WINE_BUILD_DIR" \
  >"$E2E_TMP/package.log" 2>&1 ||
  { tail -n 20 "$E2E_TMP/package.log" >&2; fail "scripts/package-windows.sh failed"; }
setup=$(tail -n 2 "$E2E_TMP/package.log" | head -n 1)
zip=$(tail -n 1 "$E2E_TMP/package.log")
[[ $setup == "$out/varnel-$version-setup.exe" && -f $setup ]] || fail "no installer: $setup"
[[ $zip == "$out/varnel-$version-windows.zip" && -f $zip ]] || fail "no zip: $zip"

# The zip: the program folder in one folder named by the version, and its
# (stripped) programs run.
"$PY" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip" "$E2E_TMP/unzipped" || fail "the zip cannot be read"
[[ $(ls "$E2E_TMP/unzipped") == "varnel-$version" ]] ||
  fail "the zip holds $(ls "$E2E_TMP/unzipped" | tr '\n' ' ')instead of one folder varnel-$version"
portable="$E2E_TMP/unzipped/varnel-$version"
wine_stage "$E2E_TMP/staged"
files_of() { (cd "$1" && find . -type f | sort); }
diff <(files_of "$E2E_TMP/staged") <(files_of "$portable") >&2 ||
  fail "the zip's folder is not the program folder"
while read -r file; do
  [[ $file == *.exe ]] || cmp -s "$E2E_TMP/staged/$file" "$portable/$file" || fail "the zip's $file differs"
done < <(files_of "$portable")
got=$(wine_run "$portable/varnel-course.exe" --version | tr -d '\r')
[[ $got == "varnel-course $version" ]] || fail "the zip's varnel-course.exe --version says \"$got\""

# -------------------------------------------------------------------------
# The silent install: the zip's files and the marker in Program Files, the
# Start-menu entry, the uninstaller's key in the 64-bit registry.
wine_run "$setup" /S || fail "the silent install failed"
diff <({ files_of "$portable"; printf '%s\n' ./installed.txt ./uninstall.exe; } | sort) \
  <(files_of "$program") >&2 || fail "Program Files\\Varnel does not hold the program folder"
while read -r file; do
  cmp -s "$portable/$file" "$program/$file" || fail "the installed $file is not the zip's"
done < <(files_of "$portable")
[[ -f $shortcut ]] || fail "no Start-menu entry \"$MAIN\": $(ls "$(dirname "$shortcut")")"
link=$("$PY" "$(dirname "$0")/shortcut.py" "$shortcut") || fail "the Start-menu entry cannot be read"
link_field() { "$PY" -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$link" "$1"; }
"$PY" - "$link" "$program_win" <<'EOF' || fail "the Start-menu entry is not the program's: $link"
import json, sys
link, folder = json.loads(sys.argv[1]), sys.argv[2]
exe = folder + "\\varnel.exe"
assert link["target"].lower() == exe.lower(), link
assert link["icon_location"].lower() == exe.lower() and link["icon_index"] == 0, link
assert link["working_dir"].lower() == folder.lower(), link
EOF
wine_run reg export "$KEY" "$(wine_path "$E2E_TMP/key.reg")" /y >/dev/null ||
  fail "no uninstaller's key $KEY"
# Its values checked; the quiet uninstall command kept for the end.
quiet=$("$PY" - "$E2E_TMP/key.reg" "$program_win" "$version" "$MAIN" <<'EOF'
import re, sys
path, folder, version, name = sys.argv[1:]
values = {}
for line in open(path, encoding="utf-16").read().splitlines():
    m = re.fullmatch(r'"(\w+)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))', line)
    if m:
        values[m[1]] = re.sub(r"\\(.)", r"\1", m[2]) if m[3] is None else int(m[3], 16)
uninstaller = folder + "\\uninstall.exe"
expected = {
    "DisplayName": name, "DisplayVersion": version, "DisplayIcon": folder + "\\varnel.exe,0",
    "InstallLocation": folder, "UninstallString": f'"{uninstaller}"',
    "QuietUninstallString": f'"{uninstaller}" /S', "NoModify": 1, "NoRepair": 1,
}
for key, value in expected.items():
    assert values.get(key) == value, (key, values.get(key), value)
assert values.get("Publisher"), values
assert values.get("EstimatedSize", 0) > 0, values
print(values["QuietUninstallString"])
EOF
) || fail "the uninstaller's key is not as Windows' list of programs needs it"
# The 64-bit view: nothing under the 32-bit programs' copy of the key.
! wine_run reg query "${KEY/Software/Software\\WOW6432Node}" >/dev/null 2>&1 ||
  fail "the key is in the 32-bit registry view"

# What the program folder holds, to the byte, before the program runs.
listing() { (cd "$1" && find . -printf '%p %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
listing "$program" >"$E2E_TMP/program.before"

# main_window: waits for the installed program's main window and its paint;
# sets MAINWIN.
main_window() {
  MAINWIN=$(wait_window "$MAIN") || exit 1
  wait_painted "$MAINWIN"
}
one_installed() { [[ $(installed_pids | wc -l) == 1 ]]; }
none_installed() { [[ -z $(installed_pids) ]]; }

# -------------------------------------------------------------------------
# The first start, through the Start-menu entry by Wine's shell as a user
# starts it: the shipped ini and the samples copied into the user's data
# folder. (start /wait returns at once for a shortcut: the program is
# watched by its process instead.)
[[ ! -e $data ]] || fail "$data is there before the first start"
wine_run start /unix "$shortcut" >"$E2E_TMP/out.$$.$RANDOM" 2>&1 || fail "start $shortcut failed"
eventually "$E2E_TIMEOUT" one_installed || fail "the Start-menu entry started no program from $program_win"
main_window
cmp -s <(cd "$program/IN" && md5sum -- * | sort) <(cd "$data/IN" 2>/dev/null && md5sum -- * | sort) ||
  fail "the user's IN does not hold the sample courses: $(ls "$data/IN" 2>&1)"
# The copy selects the language of the user's locale as Wine has it:
# Russian for a Russian one, English otherwise.
locale_name=$(wine_run reg query 'HKCU\Control Panel\International' /v LocaleName 2>/dev/null |
  sed -n 's/.*REG_SZ *\([A-Za-z-]*\).*/\1/p')
[[ -n $locale_name ]] || fail "Wine names no locale for the user"
language=1
[[ $locale_name == ru* ]] && language=0
diff <(sed "s/^ActiveLang=0/ActiveLang=$language/" "$program/varnel.ini") "$data/varnel.ini" >&2 ||
  fail "the user's ini in $data is not the shipped one selecting language $language ($locale_name)"
click_at "$MAINWIN" "$EXIT_X" "$EXIT_Y"
eventually "$E2E_TIMEOUT" none_installed || fail "Exit did not end the program"

# -------------------------------------------------------------------------
# A short session of a course alone in the user's IN, made and read by the
# installed course tool (session_lib.sh's steps call COURSE_TOOL: a wrapper
# that gives it Linux paths as Windows ones).
export WINE_RUN="$WINE_ROOT/scripts/wine-run.sh" INSTALLED_COURSE_TOOL="$program/varnel-course.exe"
COURSE_TOOL="$E2E_TMP/varnel-course"
cat >"$COURSE_TOOL" <<'EOF'
#!/usr/bin/env bash
args=()
for arg in "$@"; do
  [[ $arg == /* ]] && arg="Z:${arg//\//\\}"
  args+=("$arg")
done
exec bash "$WINE_RUN" "$INSTALLED_COURSE_TOOL" "${args[@]}"
EOF
chmod +x "$COURSE_TOOL"
mkdir -p "$E2E_TMP/samples"
mv "$data/IN"/* "$E2E_TMP/samples/"
PHASES='[{"value": 3, "colour": 0}, {"value": 3, "colour": 512}, {"value": 3, "colour": 1024}]'
course "$data/IN/short.dat4" "{\"kind\": \"short\", \"title\": \"Короткий курс\",
  \"entries\": [{\"name\": \"Печень\", \"session_count\": 5, \"phases\": $PHASES}]}"

# Now as the entry says, to see the program's exit status.
folder=$(wine_unix_path "$(link_field working_dir)")
target=$(link_field target)
(cd "$folder" && exec bash "$WINE_ROOT/scripts/wine-run.sh" "$target") >"$E2E_TMP/out.$$.$RANDOM" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")
main_window
play_to_the_end "$data/IN/short.dat4"
"$PY" - "$data/sessions.jsonl" <<'EOF' || fail "the user's sessions log does not hold the session"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert len(lines) == 1, lines
r = json.loads(lines[0])
assert (r["course_file"], r["entry"], r["outcome"], r["saved"]) == ("short.dat4", "Печень", "completed", True), r
EOF
listing "$program" | diff "$E2E_TMP/program.before" - >&2 || fail "the program wrote into its installed folder"

# -------------------------------------------------------------------------
# The silent uninstall, as the key says to run it. The uninstaller goes on
# from a copy of itself in the temporary folder, and removes the key last.
listing "$data" >"$E2E_TMP/data.before"
[[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]] || fail "cannot read the quiet uninstall command: $quiet"
# Unquoted on purpose: the arguments are words.
# shellcheck disable=SC2086
wine_run "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} || fail "the silent uninstall failed"
key_gone() { ! wine_run reg query "$KEY" >/dev/null 2>&1; }
eventually "$E2E_TIMEOUT" key_gone || fail "the uninstaller's key is still there"
[[ ! -e $program ]] || fail "the uninstall left $(cd "$program" && find . | tr '\n' ' ')"
[[ ! -e $shortcut ]] || fail "the uninstall left the Start-menu entry"
listing "$data" | diff "$E2E_TMP/data.before" - >&2 || fail "the uninstall changed the user's data"
echo "PASS"
