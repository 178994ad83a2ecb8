/*
 * Fits a frame into a window with integer arithmetic, in 64 bits so the cross products cannot
 * overflow.
 */
#include "renderer/frame_target.h"

#include <algorithm>
#include <cstdint>

namespace varnel::renderer {

base::Rect FrameTarget(base::Size frame, base::Size window) {
  if (frame.width <= 0 || frame.height <= 0 || window.width <= 0 || window.height <= 0) {
    return {};
  }
  const std::int64_t fw = frame.width, fh = frame.height;
  const std::int64_t ww = window.width, wh = window.height;
  int width = window.width;
  int height = window.height;
  // Compares aspects without dividing: 800x600 in 1920x1080 gives 1152000 against 864000, so
  // height fills and width becomes 1440, at x 240.
  if (ww * fh <= wh * fw) {
    height = static_cast<int>(std::max<std::int64_t>(1, fh * ww / fw));
  } else {
    width = static_cast<int>(std::max<std::int64_t>(1, fw * wh / fh));
  }
  return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace varnel::renderer
