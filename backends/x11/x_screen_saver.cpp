#include "backends/x11/x_screen_saver.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace varnel::x11 {

namespace {
// The request carries the timeout in 16 signed bits; a value the server
// refuses would end the process through Xlib's default error handler.
constexpr int kLongestTimeout = 32767;
}  // namespace

int X11ScreenSaver::Timeout() {
  Display* display = m_display.Get();
  if (!display) return -1;
  int timeout = 0;
  int interval = 0;
  int preferBlanking = 0;
  int allowExposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
  return timeout;
}

void X11ScreenSaver::SetTimeout(int seconds) {
  if (seconds < 0) return;
  Display* display = m_display.Get();
  if (!display) return;
  int timeout = 0;
  int interval = 0;
  int preferBlanking = 0;
  int allowExposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
  XSetScreenSaver(display, std::min(seconds, kLongestTimeout), interval, preferBlanking,
                  allowExposures);
  // Synced, so that the server has the value before anyone reads it back.
  XSync(display, False);
}

}  // namespace varnel::x11
