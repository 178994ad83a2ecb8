#pragma once

#include <cstdio>
// What the tests of windows need of the X server they run on: a connection
// of their own, a lock that keeps window tests of other processes off the
// display while one of them drives the pointer and the keyboard, synthetic
// input, and a bounded wait for events.

#include <gtest/gtest.h>

#include "app/desktop_window_system.h"
#include "backends/sdl/sdl_window_system.h"
#include "backends/sdl/sdl_native_window.h"
#include "toolkit/application.h"

// After everything that says None, Bool or Expose: Xlib makes them macros.
#include <SDL.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef None
#undef Bool
#undef Expose

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnel::tests {

inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Held for a whole test: ctest runs tests in parallel, and two tests moving
// the one pointer or stacking windows over each other spoil each other.
class DisplayLock {
 public:
  DisplayLock() {
    std::string name = std::getenv("DISPLAY");
    for (char& c : name) {
      if (c == '/' || c == ':') c = '_';
    }
    m_fd = ::open(("/tmp/varnel-tests-display" + name + ".lock").c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
  }
  ~DisplayLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  int m_fd = -1;
};

// Xlib's default handler ends the whole test process on any error, also on
// one that a window gone a moment earlier (another test's, or a box's) sets
// off asynchronously; the tests judge by their own checks instead.
inline int ReportXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "X error %d (request %d) ignored\n", error->error_code, error->request_code);
  return 0;
}

// The start every test of real windows shares: skipped without a display,
// the display held for the whole test, the window system and an application
// on it running. A fixture's own SetUp calls this first and returns when
// IsSkipped().
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
    m_lock = std::make_unique<DisplayLock>();
    m_system = app::MakeDesktopWindowSystem();
    m_app = std::make_unique<toolkit::Application>(*m_system);
  }

  std::unique_ptr<DisplayLock> m_lock;
  std::unique_ptr<sdl::SdlWindowSystem> m_system;
  std::unique_ptr<toolkit::Application> m_app;
};

class XConnection {
 public:
  XConnection() : m_display(XOpenDisplay(nullptr)) { XSetErrorHandler(ReportXError); }
  ~XConnection() {
    if (m_display) XCloseDisplay(m_display);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* Get() const { return m_display; }

 private:
  Display* m_display;
};

inline Window XWindowOf(platform::NativeWindow& window) {
  return sdl::X11WindowOf(sdl::SdlWindowOf(&window));
}

// Where the X server has the window: root coordinates and size.
inline base::Rect XScreenRect(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

inline void FakeMove(Display* display, base::Point screen) {
  XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
  XSync(display, False);
}

inline void FakeButton(Display* display, unsigned button, bool press) {
  XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
  XSync(display, False);
}

// Presses the keys in order and releases them in reverse.
inline void FakeKeys(Display* display, const std::vector<KeySym>& keys) {
  for (KeySym key : keys)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
  }
  XSync(display, False);
}

// What a window manager sends when the user closes a window.
inline void SendCloseRequest(Display* display, Window window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XSync(display, False);
}

// The names of the window's _NET_WM_STATE atoms (_NET_WM_STATE_ABOVE, ...).
inline std::vector<std::string> NetWmState(Display* display, Window window) {
  std::vector<std::string> names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
  if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &left, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

namespace detail {
inline Window FindNamedBelow(Display* display, Window parent, const std::string& utf8, int depth) {
  const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom type = XInternAtom(display, "UTF8_STRING", False);
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], property, 0, 1024, False, type, &actual, &format,
                           &items, &left, &data) == Success &&
        data) {
      if (std::string(reinterpret_cast<const char*>(data), items) == utf8) found = children[i];
      XFree(data);
    }
    // A window manager puts its frame between the root and the window.
    if (!found && depth > 0) found = FindNamedBelow(display, children[i], utf8, depth - 1);
  }
  if (children) XFree(children);
  return found;
}
}  // namespace detail

// The window titled `utf8`, waited for up to `boundMs`; 0 when none comes.
// (Read here rather than with xdotool's search, which cannot read every
// UTF-8 title.)
inline Window FindWindowNamed(Display* display, const std::string& utf8, int boundMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    if (const Window w = detail::FindNamedBelow(display, DefaultRootWindow(display), utf8, 2))
      return w;
    if (std::chrono::steady_clock::now() >= end) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Takes events until one satisfies `wanted` (returned) or `boundMs` passes
// (an event of type None).
inline platform::Event WaitFor(platform::WindowSystem& system,
                               const std::function<bool(const platform::Event&)>& wanted,
                               int boundMs = 5000) {
  const std::uint64_t end = system.Milliseconds() + std::uint64_t(boundMs);
  platform::Event event;
  while (system.Milliseconds() < end) {
    if (system.WaitEvent(event, 50) && wanted(event)) return event;
  }
  return {};
}

// Runs a program found on PATH; its standard output is returned in `out`.
inline int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, std::size_t(n));
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace varnel::tests
