/*
 * Reads and sets the system's screen-saver timeout through SystemParametersInfoW. m_switchedOff
 * carries from a successful switch-off to the next positive timeout, which then switches the saver
 * on again.
 */
#include "backends/win32/screen_saver.h"

#include <windows.h>

namespace varnel::win32 {

int Win32ScreenSaver::Timeout() {
  BOOL active = FALSE;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return -1;
  if (!active) return 0;
  UINT seconds = 0;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0)) return -1;
  return static_cast<int>(seconds);
}

void Win32ScreenSaver::SetTimeout(int seconds) {
  if (seconds < 0) return;
  if (seconds == 0) {
    BOOL active = FALSE;
    // Returning here leaves m_switchedOff as it was: a second 0 after our own switch-off still
    // lets the next positive value undo it.
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) || !active) return;
    if (SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0)) m_switchedOff = true;
    return;
  }
  SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(seconds), nullptr, 0);
  if (m_switchedOff) {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    m_switchedOff = false;
  }
}

}  // namespace varnel::win32
