#pragma once
// The X server's screen-saver timeout (what `xset s` sets), over a connection
// of its own so that it works whatever the windows are drawn with.

#include "platform/screen_saver.h"

struct _XDisplay;

namespace varnel::platform {

class X11ScreenSaver final : public ScreenSaverSettings {
 public:
  X11ScreenSaver() = default;
  ~X11ScreenSaver() override;
  X11ScreenSaver(const X11ScreenSaver&) = delete;
  X11ScreenSaver& operator=(const X11ScreenSaver&) = delete;

  int Timeout() override;
  // Changes only the timeout: the cycle interval, blanking and exposure
  // settings stay as the server has them.
  void SetTimeout(int seconds) override;

 private:
  // The connection to $DISPLAY, tried once on first use; null without one.
  _XDisplay* Connection();

  _XDisplay* m_display = nullptr;
  bool m_opened = false;
};

}  // namespace varnel::platform
