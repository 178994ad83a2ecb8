#!/usr/bin/env bash
# show-program.sh PROGRAM_FOLDER SCREENSHOT.png [--keep]: starts the program
# on the current X display, waits for its main window, saves a picture of it
# and prints the picture's path; with --keep the program then runs on until
# it ends or the script is interrupted, otherwise it is closed.
set -euo pipefail
folder=${1:?program folder}
shot=${2:?screenshot path}
keep=${3:-}

"$folder/varnel" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT INT TERM

window=
for _ in $(seq 100); do
  window=$(xwininfo -root -tree 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) "Информационная терапия":.*/\1/p' | head -n 1)
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
  sleep 0.1
done
[[ -n "$window" ]] || { echo "show-program: the main window did not appear" >&2; exit 1; }
sleep 0.5  # the first paint
"$folder/tools/varnel-screenshot" "$shot" "$window"
echo "Screenshot of the main window: $shot"

if [[ "$keep" == --keep ]]; then
  echo "The program runs on a virtual display; press Ctrl+C to end it."
  wait "$pid"
fi
