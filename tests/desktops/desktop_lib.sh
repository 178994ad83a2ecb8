# Desktops for the end-to-end tests: a window manager or a Wayland compositor
# started on the virtual X server the tests run on, and the few operations a
# test needs whatever the desktop: find a window by its title, click into it,
# press a key in it, take a picture of the whole screen.
#
#   xvfb          the bare virtual X server
#   openbox       openbox on it
#   xfwm4         xfwm4 with its compositor on, with a session bus of its own
#   weston        weston on its X11 backend, the program on its Xwayland
#   weston-wayland  the same weston, the program a native Wayland client
#                 (only the display check: weston lists no windows to click)
#   sway          sway on its X11 backend, the program on its Xwayland
#   sway-wayland  the same sway, the program a native Wayland client
#   mutter        mutter nested on the virtual X server, the program on its
#                 Xwayland
#   mutter-wayland  the same mutter, the program a native Wayland client
#                 (only the display check: nothing outside mutter lists its
#                 Wayland windows, so no test could find one to click)
#
# The compositors run nested in a window of the virtual X server that fills
# its screen, so input reaches them the way it reaches them from a user: as
# pointer and key events on their own seat, sent with xdotool to the outer
# server. (sway's headless backend has a seat without pointer or keyboard,
# so nothing could click a native Wayland window there.)
#
# Needs e2e_lib.sh first (its fail, eventually, windows...). Every process a
# desktop starts runs in a process group of its own, which stop_desktop ends,
# and an exit of the test in any way stops the desktop.
# shellcheck shell=bash

# The virtual X server the desktop shows on, and the user the Wayland
# compositors run as (sway refuses to run as root).
SCREEN_DISPLAY=$DISPLAY
DESKTOP_USER=${DESKTOP_USER:-varnel-desktop}
DESKTOP=
DESKTOP_TMP=
DESKTOP_LOG=
DESKTOP_GROUPS=()
DESKTOP_PIDS=()
DESKTOP_STARTED_AT=
# sway's output: its size (the virtual X server's, which its window fills)
# and its scale.
DESKTOP_SIZE=${DESKTOP_SIZE:-1024x768}
DESKTOP_SCALE=${DESKTOP_SCALE:-1}

skip() {
  echo "SKIP: $*"
  exit 77
}

need_commands() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
  done
}

# desktop_spawn LOG COMMAND...: starts the command in a process group of its
# own, so that stop_desktop also ends what it starts in turn (Xwayland, a
# shell's helpers); sets SPAWNED_PID.
desktop_spawn() {
  local log=$1
  shift
  setsid "$@" >>"$log" 2>&1 </dev/null &
  SPAWNED_PID=$!
  DESKTOP_GROUPS+=("$SPAWNED_PID")
}

# desktop_user: makes the compositors' user (as root) and its folders:
# XDG_RUNTIME_DIR must be its own and closed to others.
desktop_user() {
  if ! id -u "$DESKTOP_USER" >/dev/null 2>&1; then
    (($(id -u) == 0)) || skip "no user $DESKTOP_USER, and not root to make one"
    useradd --system --no-create-home --shell /usr/sbin/nologin "$DESKTOP_USER" 2>/dev/null ||
      id -u "$DESKTOP_USER" >/dev/null 2>&1 || skip "could not make the user $DESKTOP_USER"
  fi
  mkdir -p "$DESKTOP_TMP/runtime" "$DESKTOP_TMP/home"
  chown "$DESKTOP_USER:" "$DESKTOP_TMP/runtime" "$DESKTOP_TMP/home"
  chmod 700 "$DESKTOP_TMP/runtime"
}

# desktop_alive: whether the desktop's first process still runs (once it has
# ended, waiting on is pointless).
desktop_alive() {
  kill -0 "${DESKTOP_GROUPS[0]}" 2>/dev/null
}

# desktop_wait WHAT COMMAND...: waits for the command to succeed while the
# desktop runs; skips the test when it never does: a compositor that cannot
# start here says nothing about the program.
desktop_wait() {
  local what=$1
  shift
  DESKTOP_AWAITED=("$@")
  if ! eventually "$E2E_TIMEOUT" desktop_ready || ! desktop_alive; then
    echo "--- $DESKTOP printed:" >&2
    tail -n 30 "$DESKTOP_LOG" >&2
    skip "$DESKTOP cannot start here: no $what"
  fi
}

desktop_ready() {
  "${DESKTOP_AWAITED[@]}" || ! desktop_alive
}

# A window manager is up once it names itself on the root window, through a
# window of its own that exists: the name stays on the root window after a
# window manager has ended (the tests share one X server), and one that
# starts writes it before it has taken the windows over.
wm_running() {
  local check
  check=$(DISPLAY=$SCREEN_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
    sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [[ -n "$check" ]] && DISPLAY=$SCREEN_DISPLAY xprop -id "$check" _NET_WM_NAME >/dev/null 2>&1
}

# forget_wm: a window manager that ended leaves its name behind.
forget_wm() {
  DISPLAY=$SCREEN_DISPLAY xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  return 0
}

# x_reachable DISPLAY: whether an X client can connect to that display.
x_reachable() {
  DISPLAY=$1 xdpyinfo >/dev/null 2>&1
}

# start_desktop NAME: starts that desktop on the virtual X server and points
# the program at it: DISPLAY (its X server, unset for a native Wayland
# client), WAYLAND_DISPLAY, SDL_VIDEODRIVER. Skips the test (77) when the
# desktop cannot start here.
start_desktop() {
  DESKTOP=$1
  DESKTOP_STARTED_AT=$(date +%s.%N)
  DESKTOP_TMP=$(mktemp -d /tmp/varnel-desktop.XXXXXX)
  chmod 755 "$DESKTOP_TMP"
  DESKTOP_LOG="$DESKTOP_TMP/desktop.log"
  DESKTOP_ENV=()
  : >"$DESKTOP_LOG"
  case $DESKTOP in
    xvfb) ;;
    openbox)
      need_commands openbox xprop
      forget_wm
      desktop_spawn "$DESKTOP_LOG" openbox --sm-disable
      desktop_wait "window manager on the root window" wm_running
      ;;
    xfwm4)
      need_commands xfwm4 xprop dbus-daemon
      # Its settings come over D-Bus (xfconfd, started by the bus): a bus of
      # its own, so that nothing else's settings or services reach it.
      local bus_pid
      bus_pid=$(dbus-daemon --session --fork --print-pid=1 \
        --address="unix:path=$DESKTOP_TMP/bus") || skip "no session bus for xfwm4"
      DESKTOP_PIDS+=("$bus_pid")
      forget_wm
      DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_TMP/bus" \
        desktop_spawn "$DESKTOP_LOG" xfwm4 --compositor=on --sm-client-disable
      desktop_wait "window manager on the root window" wm_running
      desktop_wait "compositor" xfwm4_compositing
      ;;
    weston | weston-wayland)
      need_commands weston weston-screenshooter xdpyinfo
      mkdir -p "$DESKTOP_TMP/runtime"
      chmod 700 "$DESKTOP_TMP/runtime"
      # --debug: weston-screenshooter may take pictures.
      XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" desktop_spawn "$DESKTOP_LOG" \
        weston --backend=x11-backend.so --use-pixman --xwayland --debug \
        --width=1024 --height=768 --socket=wayland-varnel --idle-time=0
      desktop_wait "Xwayland display" weston_xwayland_named
      desktop_wait "Xwayland display $XWAYLAND_DISPLAY" x_reachable "$XWAYLAND_DISPLAY"
      weston_pointer_home
      if [[ $DESKTOP == weston ]]; then
        export DISPLAY=$XWAYLAND_DISPLAY
      else
        program_on_compositor wayland-varnel
      fi
      ;;
    mutter | mutter-wayland)
      need_commands mutter dbus-run-session xhost xdpyinfo
      start_mutter
      program_on_compositor wayland-varnel
      ;;
    sway | sway-wayland)
      need_commands sway swaymsg grim setpriv xhost xdpyinfo
      desktop_user
      start_sway
      program_on_compositor "$SWAY_WAYLAND"
      ;;
    *)
      echo "unknown desktop $DESKTOP" >&2
      exit 2
      ;;
  esac
  echo "desktop $DESKTOP ready after $(elapsed_since "$DESKTOP_STARTED_AT") s"
}

# program_on_compositor SOCKET: points the program at the compositor whose
# Wayland socket in the runtime folder this is: a desktop named *-wayland
# takes it as a native Wayland client, the others on its Xwayland.
program_on_compositor() {
  if [[ $DESKTOP == *-wayland ]]; then
    # A Wayland client finds its compositor (and makes its buffers' files)
    # in the runtime folder.
    unset DISPLAY
    export SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime"
  else
    export DISPLAY=$XWAYLAND_DISPLAY
  fi
  export WAYLAND_DISPLAY="$DESKTOP_TMP/runtime/$1"
}

elapsed_since() {
  awk -v from="$1" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }'
}

# A compositing manager owns the selection _NET_WM_CM_S0 (screen 0) while it
# composites; no command-line tool reads a selection's owner, hence libX11.
xfwm4_compositing() {
  DISPLAY=$SCREEN_DISPLAY "$PY" -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = ctypes.c_void_p(x.XOpenDisplay(None))
if not d.value:
    sys.exit(1)
atom = x.XInternAtom(d, b"_NET_WM_CM_S0", 0)
sys.exit(0 if x.XGetSelectionOwner(d, ctypes.c_ulong(atom)) else 1)'
}

# weston_pointer_home: weston's X11 backend moves its pointer by the
# difference between two places of the outer pointer, and sometimes drops the
# first motion (no enter event when its window appears under the pointer):
# its pointer then stays off by that first move for good, and clicks land on
# the panel. Two moves to the corner put both pointers there either way.
weston_pointer_home() {
  DISPLAY=$SCREEN_DISPLAY xdotool mousemove 1 1 sleep 0.2 mousemove 0 0 sleep 0.2 ||
    fail "could not move the pointer on the outer X server"
}

# weston names the display of its Xwayland in its log.
weston_xwayland_named() {
  XWAYLAND_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$DESKTOP_LOG" |
    tail -n 1)
  [[ -n "$XWAYLAND_DISPLAY" ]]
}

# start_sway: sway on its X11 backend, rendering without a GPU, as the
# compositors' user; its first command writes down the display of its
# Xwayland and lets root's X clients (the program, xdotool) in.
start_sway() {
  local config="$DESKTOP_TMP/sway.config"
  echo "output X11-1 resolution $DESKTOP_SIZE position 0 0 scale $DESKTOP_SCALE" >"$config"
  cat >>"$config" <<'EOF'
xwayland enable
# The output never blanks on its own: only the program's inhibition and the
# test's idle watcher decide.
exec sh -c 'xhost +si:localuser:root >/dev/null; echo "$DISPLAY" >"$XDG_RUNTIME_DIR/x.tmp"; mv "$XDG_RUNTIME_DIR/x.tmp" "$XDG_RUNTIME_DIR/xdisplay"'
EOF
  chmod 644 "$config"
  # The outer X server lets a local client of another user in.
  DISPLAY=$SCREEN_DISPLAY xhost +si:localuser:"$DESKTOP_USER" >/dev/null 2>&1
  DESKTOP_ENV=(DISPLAY="$SCREEN_DISPLAY" WLR_BACKENDS=x11 WLR_RENDERER=pixman
    WLR_X11_OUTPUTS=1)
  desktop_spawn "$DESKTOP_LOG" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$DESKTOP_TMP/home" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" "${DESKTOP_ENV[@]}" \
    setpriv --reuid="$DESKTOP_USER" --regid="$DESKTOP_USER" --clear-groups -- \
    sway --config "$config"
  desktop_wait "Xwayland display" sway_xwayland_named
  desktop_wait "sway IPC" sway_ipc_up
  desktop_wait "Xwayland display $XWAYLAND_DISPLAY" x_reachable "$XWAYLAND_DISPLAY"
  SWAY_WAYLAND=$(cd "$DESKTOP_TMP/runtime" && ls wayland-* | grep -v lock | head -n 1)
}

sway_xwayland_named() {
  [[ -s "$DESKTOP_TMP/runtime/xdisplay" ]] || return 1
  XWAYLAND_DISPLAY=$(cat "$DESKTOP_TMP/runtime/xdisplay")
}

sway_ipc_up() {
  SWAYSOCK=$(ls "$DESKTOP_TMP"/runtime/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [[ -n "$SWAYSOCK" ]] && export SWAYSOCK && swaymsg -t get_outputs >/dev/null 2>&1
}

# start_mutter: mutter as a nested Wayland compositor in a window of the
# virtual X server, as large as its screen, rendering on the processor
# (Mesa's software OpenGL) with a session bus of its own; it starts an
# Xwayland that takes only clients with its cookie, so the first client
# lets the test's user's X clients (the program, xdotool) in for good.
start_mutter() {
  local size
  size=$(DISPLAY=$SCREEN_DISPLAY xdpyinfo | sed -n 's/ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
  mkdir -p "$DESKTOP_TMP/runtime" "$DESKTOP_TMP/home"
  chmod 700 "$DESKTOP_TMP/runtime"
  # GSETTINGS_BACKEND=memory: nothing of the machine's settings, nothing
  # written back.
  desktop_spawn "$DESKTOP_LOG" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$DESKTOP_TMP/home" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" DISPLAY="$SCREEN_DISPLAY" \
    LIBGL_ALWAYS_SOFTWARE=1 GSETTINGS_BACKEND=memory MUTTER_DEBUG_DUMMY_MODE_SPECS="$size" \
    dbus-run-session -- mutter --nested --wayland --wayland-display=wayland-varnel --sm-disable
  desktop_wait "Xwayland display" mutter_xwayland_named
  desktop_wait "Xwayland display $XWAYLAND_DISPLAY" mutter_xwayland_open
}

# mutter names its Xwayland's display in its log, and the cookie's file in
# the runtime folder.
mutter_xwayland_named() {
  XWAYLAND_DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$DESKTOP_LOG" |
    tail -n 1)
  [[ -n "$XWAYLAND_DISPLAY" ]]
}

# forget_mutter_displays: mutter ended leaves the lock files and sockets of
# its two X displays (the public one and its services') behind; later
# servers would step over them, but the shared /tmp fills up.
forget_mutter_displays() {
  local n pid
  for n in $(sed -n 's/.*Using public X11 display :\([0-9]*\), (using :\([0-9]*\) .*/\1 \2/p' \
    "$DESKTOP_LOG" | tail -n 1); do
    pid=$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null) || continue
    [[ -n "$pid" ]] && ! kill -0 "$pid" 2>/dev/null && rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  done
  return 0
}

mutter_xwayland_open() {
  local cookies=("$DESKTOP_TMP"/runtime/.mutter-Xwaylandauth.*)
  local cookie=${cookies[0]}
  [[ -f "$cookie" ]] &&
    DISPLAY=$XWAYLAND_DISPLAY XAUTHORITY=$cookie xhost +si:localuser:"$(id -un)" >/dev/null 2>&1 &&
    x_reachable "$XWAYLAND_DISPLAY"
}

# stop_desktop: ends every process the desktop started, politely first.
stop_desktop() {
  local group pid
  for group in "${DESKTOP_GROUPS[@]}"; do kill -TERM -- "-$group" 2>/dev/null; done
  for pid in "${DESKTOP_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for group in "${DESKTOP_GROUPS[@]}"; do
    eventually 10 group_ended "$group" || kill -KILL -- "-$group" 2>/dev/null
    wait "$group" 2>/dev/null
  done
  for pid in "${DESKTOP_PIDS[@]}"; do
    eventually 10 ended "$pid" || kill -KILL "$pid" 2>/dev/null
  done
  DESKTOP_GROUPS=()
  DESKTOP_PIDS=()
  [[ $DESKTOP == mutter* && -n "$DESKTOP_LOG" ]] && forget_mutter_displays
  [[ -n "$DESKTOP_TMP" ]] && rm -rf "$DESKTOP_TMP"
  DESKTOP_TMP=
  if [[ -n "$DESKTOP_STARTED_AT" ]]; then
    echo "desktop $DESKTOP: $(elapsed_since "$DESKTOP_STARTED_AT") s from start to stop"
    DESKTOP_STARTED_AT=
  fi
}

group_ended() {
  ! kill -0 -- "-$1" 2>/dev/null
}

# The programs the test started go first, then their desktop, then the
# files.
desktop_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do
    eventually 10 ended "$pid" || kill -KILL "$pid" 2>/dev/null
  done
  stop_desktop
  e2e_cleanup
}
trap desktop_cleanup EXIT

# -------------------------------------------------------------------------
# Windows, input and pictures, whatever the desktop.

# uses_sway: windows are found through sway's tree (Wayland clients have no
# X window; Xwayland ones are found the same way for the same coordinates).
uses_sway() {
  [[ $DESKTOP == sway* ]]
}

# nested: input goes through the compositor's own window on the outer
# server.
nested() {
  [[ $DESKTOP == weston* || $DESKTOP == mutter* || $DESKTOP == sway* ]]
}

# sway_views: one line per shown window of sway's tree: "ID X Y W H TITLE",
# the content's place on the screen.
sway_views() {
  swaymsg -s "$SWAYSOCK" -t get_tree 2>/dev/null | "$PY" -c '
import json, sys
def walk(node, visible):
    if node.get("pid") and node.get("visible", visible):
        r, w = node["rect"], node["window_rect"]
        print(node["id"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"], node.get("name") or "")
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, visible)
walk(json.load(sys.stdin), True)'
}

# find_shown TITLE [EXCEPT]: whether a window with exactly this title is
# shown, other than EXCEPT; sets FOUND to the first.
find_shown() {
  if uses_sway; then
    FOUND=$(sway_views | awk -v t="$1" -v x="${2:-none}" '
      { id = $1; $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, "") }
      $0 == t && id != x { print id; exit }')
    [[ -n "$FOUND" ]]
  else
    found_where "\"$1\":" "${2:-none}"
  fi
}

count_shown() {
  if uses_sway; then
    sway_views | awk -v t="$1" '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, "") } $0 == t' | wc -l
  else
    count_windows "$1"
  fi
}

# wait_shown TITLE [EXCEPT]: prints the id of a shown window with this title,
# waiting for it.
wait_shown() {
  eventually "$E2E_TIMEOUT" find_shown "$1" "${2:-none}" || fail "no window titled \"$1\" appeared"
  echo "$FOUND"
}

wait_not_shown() {
  not_shown() { [[ $(count_shown "$1") == 0 ]]; }
  eventually "$E2E_TIMEOUT" not_shown "$1" || fail "the window titled \"$1\" is still shown"
}

# window_rect ID: prints "X Y W H", the window's content on the screen.
window_rect() {
  if uses_sway; then
    sway_views | awk -v id="$1" '$1 == id { print $2, $3, $4, $5; found = 1 } END { exit !found }' ||
      fail "window $1 is not shown"
  else
    # xwininfo's absolute place: xdotool counts a frame's offset twice.
    xwininfo -id "$1" 2>/dev/null | awk -F: '
      /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
      /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
      END { if (w == "") exit 1; print x + 0, y + 0, w + 0, h + 0 }' ||
      fail "window $1 is not shown"
  fi
}

# window_pixels ID: prints "X Y W H", the window's content in the pixels of
# a picture of the screen (under sway on an output of scale 2, twice its
# points).
window_pixels() {
  local x y w h k=1
  uses_sway && k=$DESKTOP_SCALE
  read -r x y w h < <(window_rect "$1") || return 1
  echo $((k * x)) $((k * y)) $((k * w)) $((k * h))
}

# point ID X Y: moves the pointer to the window's content coordinates (in
# the compositor's points: on an output of scale 2 the outer server's pixels
# are twice as many).
point() {
  if nested; then
    local x y w h k=1
    uses_sway && k=$DESKTOP_SCALE
    read -r x y w h < <(window_rect "$1")
    DISPLAY=$SCREEN_DISPLAY xdotool mousemove $((k * (x + $2))) $((k * (y + $3))) ||
      fail "could not move the pointer to $2,$3 in window $1"
  else
    xdotool mousemove --window "$1" "$2" "$3" || fail "could not move the pointer into window $1"
  fi
}

# click ID X Y: a left click at the window's content coordinates. The
# pointer stays there: under sway, a click after the pointer has left the
# window and come back can go astray.
click() {
  point "$@"
  DISPLAY=$SCREEN_DISPLAY xdotool sleep 0.1 click 1 || fail "could not click in window $1"
}

# key ID KEY: presses the key in the window. Nested, the compositor gives
# the key to the window it has focused: sway is told which; weston focuses
# the window shown last, which is the one a test presses keys in; so does
# mutter.
key() {
  if nested; then
    if uses_sway; then
      swaymsg -s "$SWAYSOCK" "[con_id=$1] focus" >/dev/null || fail "sway could not focus window $1"
    else
      # The compositor's window on the virtual X server has the keys only
      # while the server's focus is there, and an earlier client of this shared server
      # may have left the focus on no window at all.
      # Its output fills the server's screen: the window under the pointer.
      local WINDOW=""
      eval "$(DISPLAY=$SCREEN_DISPLAY xdotool getmouselocation --shell 2>/dev/null | grep '^WINDOW=')"
      [[ -n $WINDOW ]] && DISPLAY=$SCREEN_DISPLAY xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1 ||
        fail "could not give $DESKTOP's window the keyboard"
    fi
    DISPLAY=$SCREEN_DISPLAY xdotool key "$2" || fail "could not press $2"
  else
    press "$1" "$2"
  fi
}

# screen_shot_command: the command that writes a picture of the whole screen,
# as the user sees it, to the path given after it.
screen_shot_command() {
  if uses_sway; then
    SCREEN_SHOT=(grim)
  elif [[ $DESKTOP == weston* ]]; then
    # weston-screenshooter names its picture itself, in the current folder.
    mkdir -p "$DESKTOP_TMP/shots"
    SCREEN_SHOT=(env XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" WAYLAND_DISPLAY=wayland-varnel
      "$BASH" -c 'out=$(realpath -m "$1") && cd "$0" && rm -f wayland-screenshot-*.png &&
        weston-screenshooter && mv wayland-screenshot-*.png "$out"' "$DESKTOP_TMP/shots")
  else
    SCREEN_SHOT=(env DISPLAY="$SCREEN_DISPLAY" "$E2E_BUILD_DIR/tools/screenshot/varnel-screenshot")
  fi
}

# screen_shot OUT: a picture of the whole screen.
screen_shot() {
  screen_shot_command
  "${SCREEN_SHOT[@]}" "$1" 2>/dev/null
}

# crop_shot IN OUT X Y W H: part of a picture.
crop_shot() {
  "$PY" -c 'import sys; from PIL import Image
x, y, w, h = map(int, sys.argv[3:])
Image.open(sys.argv[1]).crop((x, y, x + w, y + h)).save(sys.argv[2])' "$@"
}
