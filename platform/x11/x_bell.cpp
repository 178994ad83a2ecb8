/*
 * Rings the X bell over a connection opened on first use, flushing so the request leaves at once.
 */
#include "platform/x11/x_bell.h"

#include <X11/Xlib.h>

namespace varnel::platform {

X11Bell::~X11Bell() {
  if (m_display) XCloseDisplay(m_display);
}

void X11Bell::Ring() {
  if (!m_opened) {
    m_opened = true;
    m_display = XOpenDisplay(nullptr);
  }
  if (!m_display) return;
  XBell(m_display, 0);
  XFlush(m_display);
}

}  // namespace varnel::platform
