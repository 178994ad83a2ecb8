#!/usr/bin/env bash
# Runs a Windows program under Wine: the build's own programs and tests
# through scripts/wine-test.sh, the end-to-end tests' programs. The prefix is VARNEL_WINEPREFIX (the test command
# makes a fresh one in a temporary folder), else one in the user's cache.
# No .NET or Gecko is offered for download, no shortcut made in the prefix
# (the installer's Start-menu entry) becomes a menu entry of the Linux
# desktop, a program that faults ends at once with the exception's code
# (Wine's debugger would wait on the fault, and a test with it), and the
# prefix is made once even when many programs start at the same time.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARGUMENT...]" >&2; exit 2; }
export WINEPREFIX="${VARNEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-wine}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# The program's own output only; Wine's driver talk about a missing display
# and the like is not the program's. But for the one error of Wine's own
# start that the retry below looks for.
export WINEDEBUG="${WINEDEBUG:--all,err+virtual}"
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
  # Debian's Wine looks for its own fonts (Tahoma, the System font, ...)
  # where its package does not put them, so a new prefix would draw every
  # face in a look-alike: the system's font folder gets them. Only the
  # TrueType ones: with Wine's raster System fonts beside them, text asked
  # for in the Cyrillic character set came out in Western glyphs.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ ! -e "$fonts/tahoma.ttf" ]; then
    mkdir -p "$fonts"
    cp -n /usr/share/wine/fonts/*.ttf "$fonts"/ 2>/dev/null || true
  fi
) 9>"$WINEPREFIX.lock"
# Now and then the kernel's random placement of a new process puts
# something where Wine must map the system's shared page, and Wine ends the
# program before it began ("failed to map the shared user data"). Without
# the randomisation (where the system lets a process ask) that placement is
# the same every time; where it does not, such a start is tried again.
launcher=(wine)
if setarch "$(uname -m)" -R true 2>/dev/null; then
  launcher=(setarch "$(uname -m)" -R wine)
fi
if [ -t 1 ] && [ -t 2 ]; then
  exec "${launcher[@]}" "$@"
fi
# Wine's own processes (services, the desktop window) start when a program
# first needs them and outlive it, holding whatever output they inherited:
# a reader waiting for the end of a pipe (ctest) would wait for them. The
# program's output goes through files instead, handed on once it ended.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for _ in 1 2 3; do
  status=0
  "${launcher[@]}" "$@" >"$out" 2>"$err" || status=$?
  [ "$status" -ne 0 ] && grep -q 'failed to map the shared user data' "$err" || break
done
cat "$out"
cat "$err" >&2
exit "$status"
