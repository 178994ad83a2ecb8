#include "backends/x11/x_transient_for.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "backends/x11/x_errors.h"

namespace varnel::x11 {

namespace {

// The window's _NET_WM_PID; -1 when it has none.
long PidOf(Display* display, Window window, Atom pidAtom) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
  }
  return pid;
}

bool Shown(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<Window> ChildrenOf(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
    found.assign(children, children + count);
    XFree(children);
  }
  return found;
}

// The shown windows of the process among the children of `window`, and
// `depth` levels below those that are not the process's (a reparenting
// window manager's frames hold the programs' windows).
void Collect(Display* display, Window window, Atom pidAtom, long pid, int depth,
             std::vector<Window>& found) {
  for (const Window child : ChildrenOf(display, window)) {
    const long owner = PidOf(display, child, pidAtom);
    if (owner == pid) {
      if (Shown(display, child)) found.push_back(child);
    } else if (owner < 0 && depth > 0) {
      Collect(display, child, pidAtom, pid, depth - 1, found);
    }
  }
}

}  // namespace

bool XTransientFor::Tie(int pid, unsigned long owner) {
  Display* display = m_display.Get();
  if (!display || owner == 0 || pid <= 0) return false;
  // The windows looked at may go meanwhile; what fails then ties nothing.
  XErrorTrap trap(display);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  std::vector<Window> found;
  Collect(display, DefaultRootWindow(display), pidAtom, pid, 2, found);
  for (const Window window : found) XSetTransientForHint(display, window, owner);
  return !found.empty() && !trap.Failed();
}

}  // namespace varnel::x11
