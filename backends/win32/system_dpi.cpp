#include "backends/win32/system_dpi.h"

#include <windows.h>

namespace varnel::win32 {

// System-wide awareness: the windows stay at one scale, as the desktop's
// was when the program started, on every monitor.
void BecomeDpiAware() { SetProcessDPIAware(); }

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int SystemDpiScale::Factor() {
  platform::DesktopScaleFacts facts;
  facts.systemDpi = SystemDpi();
  return platform::DesktopScaleFrom(facts);
}

}  // namespace varnel::win32
