#!/usr/bin/env bash
# Runs a test program under Wine (scripts/wine-run.sh): the Windows build's
# emulator for its tests. Now and then Wine 8's own Unix side dies of
# SIGSEGV as a test process ends, after the test has printed its result. A
# fault of the program never looks like that: Wine turns it into an
# unhandled exception and the process ends with the exception's code
# (0xC0000005, status 5). So a run that died of SIGSEGV (status 139) is run
# once more, and said so on stderr; any other status stands.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
bash "$here/wine-run.sh" "$@" || status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-test: Wine itself died of SIGSEGV (status 139) running $1; running it again" >&2
  status=0
  bash "$here/wine-run.sh" "$@" || status=$?
fi
exit "$status"
