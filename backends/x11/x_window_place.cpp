#include "backends/x11/x_window_place.h"

#include <X11/Xlib.h>

namespace varnel::x11 {

std::optional<base::Point> XWindowPlace::TopLeft(unsigned long window) {
  Display* display = m_display.Get();
  if (!display || window == 0) return std::nullopt;
  // A window gone meanwhile is an error the program's handler reports; the
  // answer then says nothing.
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return base::Point{x, y};
}

}  // namespace varnel::x11
