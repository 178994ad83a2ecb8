#pragma once
// The X server's bell, rung over a connection of its own so that it sounds
// before any window exists and whatever the windows are drawn with.

#include "backends/x11/x_display.h"

namespace varnel::x11 {

class X11Bell {
 public:
  // Rings the bell of $DISPLAY at the server's volume; does nothing when
  // there is no X display.
  void Ring();

 private:
  XDisplayConnection m_display;
};

}  // namespace varnel::x11
