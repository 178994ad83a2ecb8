/*
 * Opens the display at most once per object; Get lends out a pointer the object still owns.
 */
#include "backends/x11/x_display.h"

#include <X11/Xlib.h>

namespace varnel::x11 {

XDisplayConnection::~XDisplayConnection() {
  if (m_display) XCloseDisplay(m_display);
}

_XDisplay* XDisplayConnection::Get() {
  if (!m_opened) {
    m_opened = true;
    m_display = XOpenDisplay(nullptr);
  }
  return m_display;
}

}  // namespace varnel::x11
