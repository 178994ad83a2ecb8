#pragma once
// Pictures of what an X server shows, for tests and documentation.

#include <filesystem>
#include <optional>

#include "platform/bitmap.h"

struct _XDisplay;

namespace varnel::screenshot {

// The contents of `window` (0: the root window, the whole screen) as
// 0xFFRRGGBB pixels; nothing when the window does not exist or is not shown.
// Areas covered by other windows show those windows.
std::optional<platform::Bitmap> CaptureWindow(_XDisplay* display, unsigned long window);

}  // namespace varnel::screenshot
