#pragma once
// The X server's bell, rung over a connection of its own so that it sounds
// before any window exists and whatever the windows are drawn with.

struct _XDisplay;

namespace varnel::platform {

class X11Bell {
 public:
  X11Bell() = default;
  ~X11Bell();
  X11Bell(const X11Bell&) = delete;
  X11Bell& operator=(const X11Bell&) = delete;

  // Rings the bell of $DISPLAY at the server's volume; does nothing when
  // there is no X display.
  void Ring();

 private:
  _XDisplay* m_display = nullptr;
  bool m_opened = false;  // the connection is tried once, on the first ring
};

}  // namespace varnel::platform
