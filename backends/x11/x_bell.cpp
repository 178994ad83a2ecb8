/*
 * Queues the bell request and flushes it, since no reply is awaited.
 */
#include "backends/x11/x_bell.h"

#include <X11/Xlib.h>

namespace varnel::x11 {

void X11Bell::Ring() {
  Display* display = m_display.Get();
  if (!display) return;
  XBell(display, 0);
  XFlush(display);
}

}  // namespace varnel::x11
