#pragma once
// The screen-saver timeout of Windows (SPI_GETSCREENSAVETIMEOUT and
// SPI_SETSCREENSAVETIMEOUT, with SPI_GETSCREENSAVEACTIVE for whether it is
// on at all).

#include "platform/screen_saver.h"

namespace varnel::win32 {

class Win32ScreenSaver final : public platform::ScreenSaverSettings {
 public:
  int Timeout() override;
  void SetTimeout(int seconds) override;
};

}  // namespace varnel::win32
