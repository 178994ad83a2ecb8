/*
 * Sends a synthetic left press and release over a connection opened on the first click and kept
 * until destruction.
 */
#include "platform/x11/x_test_clicker.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace varnel::platform {

namespace {
constexpr unsigned kLeftButton = 1;
}  // namespace

XTestClicker::~XTestClicker() {
  if (m_display) XCloseDisplay(m_display);
}

void XTestClicker::LeftClick() {
  if (!m_opened) {
    // Set before the attempt, so a failed one is not repeated.
    m_opened = true;
    m_display = XOpenDisplay(nullptr);
    if (m_display) {
      int event = 0, error = 0, major = 0, minor = 0;
      m_haveXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor) != 0;
    }
  }
  if (!m_display || !m_haveXTest) return;
  XTestFakeButtonEvent(m_display, kLeftButton, True, CurrentTime);
  XTestFakeButtonEvent(m_display, kLeftButton, False, CurrentTime);
  // Xlib buffers requests; unflushed, the click could wait.
  XFlush(m_display);
}

}  // namespace varnel::platform
