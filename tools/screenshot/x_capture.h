#pragma once
// Pictures of what an X server shows, for tests and documentation.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bitmap.h"

struct _XDisplay;

namespace varnel::screenshot {

// The contents of `window` (0: the root window, the whole screen) as
// 0xFFRRGGBB pixels; nothing when the window does not exist or is not shown.
// Areas covered by other windows show those windows.
std::optional<base::Bitmap> CaptureWindow(_XDisplay* display, unsigned long window);

class ErrorsIgnored;

struct WindowSize {
  int width = 0;
  int height = 0;
};

// Reads single pixels of one window (0: the root window), again and again:
// one round trip to the server each, cheap enough to watch the screen
// hundreds of times a second. X errors are ignored while it lives, since
// the window may go away between two reads.
class PixelReader {
 public:
  PixelReader(_XDisplay* display, unsigned long window);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // The window's size now; nothing when it does not exist or is not shown.
  std::optional<WindowSize> Size() const;
  // The pixel at x,y of the window as 0xFFRRGGBB; nothing when the window
  // has gone, is not shown, or does not hold the point.
  std::optional<std::uint32_t> Read(int x, int y) const;

 private:
  _XDisplay* m_display;
  unsigned long m_window;
  std::unique_ptr<ErrorsIgnored> m_errorsIgnored;
};

}  // namespace varnel::screenshot
