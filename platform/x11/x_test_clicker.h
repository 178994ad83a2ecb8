#pragma once
// Synthesised pointer buttons through the X server's XTEST extension, over a
// connection of its own: the server takes them as the user's own input, so
// they count as activity for its screen-saver timer.

struct _XDisplay;

namespace varnel::platform {

class XTestClicker {
 public:
  XTestClicker() = default;
  ~XTestClicker();
  XTestClicker(const XTestClicker&) = delete;
  XTestClicker& operator=(const XTestClicker&) = delete;

  // A press and a release of the left button where the pointer is. Does
  // nothing without an X display or the XTEST extension.
  void LeftClick();

 private:
  _XDisplay* m_display = nullptr;
  bool m_opened = false;  // the connection is tried once, on the first click
  bool m_haveXTest = false;
};

}  // namespace varnel::platform
