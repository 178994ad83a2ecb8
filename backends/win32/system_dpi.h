#pragma once
// The system's DPI, from which the program's windows take their scale. The
// process says it scales its windows itself: without that Windows would
// report 96 DPI and stretch the windows' pictures, blurred.

#include "platform/display_scale.h"

namespace varnel::win32 {

// Call before any window exists.
void BecomeDpiAware();

// The screen's pixels per logical inch across (96 at 100 %, 192 at 200 %).
int SystemDpi();

class SystemDpiScale final : public platform::DesktopScale {
 public:
  int Factor() override;
};

}  // namespace varnel::win32
