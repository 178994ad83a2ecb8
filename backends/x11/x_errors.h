#pragma once
// X errors that come back after the fact, such as SDL's wake-up message sent
// from another thread to a window destroyed a moment earlier, are reported
// instead of ending the program, which Xlib's default handler does. Losing
// the server (an I/O error) still ends it.

struct _XDisplay;

namespace varnel::x11 {

// Process-wide; set it before the first connection, so that SDL keeps it as
// the handler its own passes errors on to.
void ReportXErrorsInsteadOfEnding();

// While it lives, errors on one connection are counted instead of reported;
// errors on any other go to the handler that was set before. For requests
// whose failure the caller handles itself (a pixmap the server has no room
// for): those made before the trap whose errors have not come back yet count
// too. One at a time, on the thread that makes those requests.
class XErrorTrap {
 public:
  explicit XErrorTrap(_XDisplay* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits until the server has dealt with every request made so far and
  // says whether any of them failed since the trap was set.
  bool Failed();

 private:
  _XDisplay* m_display;
};

}  // namespace varnel::x11
