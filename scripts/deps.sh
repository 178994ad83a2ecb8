#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present,
# so running it again costs nothing.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries of the core and the command-line tools
  nlohmann-json3-dev libjpeg62-turbo-dev libpng-dev
  # the resource library: pictures drawn by our script, packed into a PE file,
  # checked with an independent reader
  python3 python3-pil fonts-dejavu-core binutils-mingw-w64-x86-64 icoutils
  # the window system: SDL2 and SDL2_ttf over X11, fonts found by fontconfig
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxtst-dev libxss-dev
  # the session display's frames shown on the X server's (or Xwayland's)
  # refresh, with the time each reached the screen: the Present extension
  libxpresent-dev
  # natively on Wayland, the compositor's word on when each frame was shown:
  # libwayland-client and the presentation-time protocol's description,
  # turned into client code by wayland-scanner at build time
  libwayland-dev wayland-protocols
  fonts-liberation fonts-wine xfonts-base
  # natively on Wayland SDL shows window pictures through EGL (Mesa's
  # software rasteriser where there is no GPU)
  libegl-mesa0 libgl1-mesa-dri
  # the session display's GPU path: OpenGL's and GLX's headers (the entry
  # points come through SDL), Mesa's GLX and software rasteriser for its tests
  # on the virtual X server, glxinfo to see what a display offers
  libgl-dev libglx-mesa0 mesa-utils
  # the open-file dialog of Add: the desktop's file chooser
  zenity
  # windows under test: a virtual X server, scripted input and clipboard, the
  # server's settings
  xvfb xdotool xclip x11-utils x11-xserver-utils
  # a private session bus for the tests
  dbus-daemon dbus-bin
  # the screen kept awake during a session: the desktop's services over D-Bus,
  # the X server's power management; stand-ins for those services in the tests
  libdbus-1-dev libxext-dev python3-dbus python3-gi
  # the desktops the end-to-end matrix plays a session under: window managers
  # on the virtual X server, Wayland compositors with Xwayland, sway's
  # screenshot tool and idle watcher; GNOME's compositor, nested (tests only:
  # the package needs none of these at run time)
  openbox xfwm4 weston sway swayidle grim xwayland mutter
  # benchmarks: peak memory of a process
  time
  # the Debian package: its dependencies computed from the binaries, the
  # package and its menu entry, metadata and icon checked as distributions do
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
  # date formats of other locales in the tests (made by scripts/locales.sh)
  locales
  # the Windows program: MinGW-w64's cross compiler (posix threads), and Wine
  # to run it and its tests here; its installer made with NSIS
  g++-mingw-w64-x86-64-posix wine wine64 nsis
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The tests' locales, once the package that makes them is there.
make_locales() { bash "$(dirname "$0")/locales.sh"; }

if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
make_locales
