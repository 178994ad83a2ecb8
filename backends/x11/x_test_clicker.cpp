/*
 * Sends a faked press and release, after asking the server about XTEST once and keeping the
 * answer.
 */
#include "backends/x11/x_test_clicker.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace varnel::x11 {

namespace {
constexpr unsigned kLeftButton = 1;
}  // namespace

void XTestClicker::LeftClick() {
  Display* display = m_display.Get();
  if (!display) return;
  if (!m_checked) {
    m_checked = true;
    int event = 0, error = 0, major = 0, minor = 0;
    m_haveXTest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  }
  if (!m_haveXTest) return;
  XTestFakeButtonEvent(display, kLeftButton, True, CurrentTime);
  XTestFakeButtonEvent(display, kLeftButton, False, CurrentTime);
  // Neither request awaits a reply, so unflushed they could sit in Xlib's buffer.
  XFlush(display);
}

}  // namespace varnel::x11
