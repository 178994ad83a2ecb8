#pragma once
// A connection of its own to the X server of $DISPLAY, opened on first use
// (tried once) and closed with the object, so that a service works before any
// window exists and whatever the windows are drawn with.

struct _XDisplay;

namespace varnel::x11 {

class XDisplayConnection {
 public:
  XDisplayConnection() = default;
  ~XDisplayConnection();
  XDisplayConnection(const XDisplayConnection&) = delete;
  XDisplayConnection& operator=(const XDisplayConnection&) = delete;

  // Null when there is no X display.
  _XDisplay* Get();

 private:
  _XDisplay* m_display = nullptr;
  bool m_opened = false;
};

}  // namespace varnel::x11
