#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARG...]: runs the command on a fresh virtual X server
# (1024x768, 24 bits; VARNEL_XVFB_SCREEN=3840x2160x24, say, for another size)
# with a private session bus, and stops both afterwards whatever the command
# did; exits with the command's status. With VARNEL_USE_DISPLAY=1 and DISPLAY
# set, the command runs on that display instead.
set -uo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

# GTK helpers (file choosers) need no session bus or settings daemon then.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

if [[ "${VARNEL_USE_DISPLAY:-}" == 1 && -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi

for tool in Xvfb xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is not installed (packages xvfb, x11-utils)" >&2
    exit 127
  fi
done

xvfb_pid=
bus_pid=
bus_dir=
stop_server() {
  if [[ -n "$bus_pid" ]]; then
    kill "$bus_pid" 2>/dev/null
    bus_pid=
  fi
  [[ -n "$bus_dir" ]] && rm -rf "$bus_dir"
  bus_dir=
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
}
trap stop_server EXIT
trap 'stop_server; exit 130' INT
trap 'stop_server; exit 143' TERM

# Starts Xvfb on display :$1 and waits until it takes connections; fails when
# the server ends first (another one holds the number) or is not ready in
# about ten seconds.
start_server() {
  local display=$1 log
  log=$(mktemp)
  Xvfb ":$display" -screen 0 "${VARNEL_XVFB_SCREEN:-1024x768x24}" -noreset -nolisten tcp >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    if xdpyinfo -display ":$display" >/dev/null 2>&1; then
      rm -f "$log"
      # Another script's server may have taken the number a moment before
      # ours, which then ends on the lock: the answer was that one's.
      [[ $(tr -d ' \n' <"/tmp/.X$display-lock" 2>/dev/null) == "$xvfb_pid" ]] && return 0
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=
      return 1
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=
      rm -f "$log"
      return 1
    fi
    sleep 0.05
  done
  echo "$0: Xvfb :$display did not start:" >&2
  cat "$log" >&2
  rm -f "$log"
  stop_server
  return 1
}

# Display numbers with a lock file or a socket are taken; the server's own
# lock settles races with another script starting at the same moment.
started=
for display in $(seq 99 199); do
  [[ -e "/tmp/.X$display-lock" || -e "/tmp/.X11-unix/X$display" ]] && continue
  if start_server "$display"; then
    started=$display
    break
  fi
done
if [[ -z "$started" ]]; then
  echo "$0: no virtual X server could be started" >&2
  exit 1
fi

export DISPLAY=":$started"
# For a command that sets the server's scheduling (bench/phase_timing.sh).
export VARNEL_XVFB_PID=$xvfb_pid

# A session bus of the tests' own: without any, the D-Bus client library in a
# program under test forks a bus launcher while other threads run (which can
# hang a sanitised child), and the tests must not reach the desktop's real
# services (a screen-saver inhibition, say) on the developer's own bus.
if command -v dbus-daemon >/dev/null; then
  bus_dir=$(mktemp -d)
  if bus_pid=$(dbus-daemon --session --fork --print-pid=1 \
    --address="unix:path=$bus_dir/bus"); then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
  else
    echo "$0: no session bus could be started" >&2
    bus_pid=
  fi
else
  echo "$0: dbus-daemon is not installed (package dbus-daemon)" >&2
fi

"$@"
status=$?
stop_server
exit "$status"
