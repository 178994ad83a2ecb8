#pragma once
// Where an X window is on the screen, asked of the server over a connection
// of its own: what a window manager did last, not what a toolkit remembers
// of the events it saw.

#include <optional>

#include "backends/x11/x_display.h"
#include "base/geometry.h"

namespace varnel::x11 {

class XWindowPlace {
 public:
  // The window's top-left corner in the root window's coordinates; none
  // when there is no X display or the server does not know the window.
  std::optional<base::Point> TopLeft(unsigned long window);

 private:
  XDisplayConnection m_display;
};

}  // namespace varnel::x11
