#pragma once
// The window system the program runs on: SDL's windows with fonts found by
// fontconfig, the X display's bell, and X errors reported instead of ending
// the program.

#include <memory>

#include "backends/sdl/sdl_window_system.h"

namespace varnel {

// Throws std::runtime_error with the reason when the display cannot be used.
std::unique_ptr<platform::SdlWindowSystem> MakeDesktopWindowSystem();

}  // namespace varnel
