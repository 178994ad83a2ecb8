#pragma once
// The X server's screen-saver timeout (what `xset s` sets), over a connection
// of its own so that it works whatever the windows are drawn with.

#include "platform/screen_saver.h"

#include "backends/x11/x_display.h"

namespace varnel::x11 {

class X11ScreenSaver final : public platform::ScreenSaverSettings {
 public:
  int Timeout() override;
  // Changes only the timeout: the cycle interval, blanking and exposure
  // settings stay as the server has them.
  void SetTimeout(int seconds) override;

 private:
  XDisplayConnection m_display;
};

}  // namespace varnel::x11
