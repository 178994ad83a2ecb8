#pragma once
// Synthesised pointer buttons through the X server's XTEST extension, over a
// connection of its own: the server takes them as the user's own input, so
// they count as activity for its screen-saver timer.

#include "backends/x11/x_display.h"

namespace varnel::x11 {

class XTestClicker {
 public:
  // A press and a release of the left button where the pointer is. Does
  // nothing without an X display or the XTEST extension.
  void LeftClick();

 private:
  XDisplayConnection m_display;
  bool m_checked = false;  // whether the server was asked for XTEST yet
  bool m_haveXTest = false;
};

}  // namespace varnel::x11
