#pragma once
// The screen-saver timeout of Windows (SPI_GETSCREENSAVETIMEOUT and
// SPI_SETSCREENSAVETIMEOUT, with SPI_GETSCREENSAVEACTIVE for whether it is
// on at all). As the original program, no update flags: nothing is written
// to the user's profile or broadcast, and the next logon has the old values.

#include "platform/screen_saver.h"

namespace varnel::win32 {

class Win32ScreenSaver final : public platform::ScreenSaverSettings {
 public:
  // 0 while the screen saver is switched off (SPI_GETSCREENSAVEACTIVE),
  // else SPI_GETSCREENSAVETIMEOUT; -1 when the system does not answer.
  int Timeout() override;
  // A positive value is the new timeout (SPI_SETSCREENSAVETIMEOUT). It
  // switches the screen saver on again only when this object switched it
  // off: a user without a screen saver gets none for a session, and the
  // round trip Timeout, SetTimeout(n), SetTimeout(saved) restores either
  // state. 0 switches it off (SPI_SETSCREENSAVEACTIVE FALSE), keeping the
  // timeout; negative values are ignored.
  void SetTimeout(int seconds) override;

 private:
  bool m_switchedOff = false;
};

}  // namespace varnel::win32
