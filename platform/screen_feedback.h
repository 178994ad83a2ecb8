#pragma once
// A compositor's word on when each frame of one window reached the screen
// (natively on Wayland: presentation feedback on the window's surface). The
// answers come when the compositor sends them, which may be after the next
// frame (sway nested in an X server answers only then), so a present never
// waits for one: they are collected as they come.

#include <cstdint>
#include <vector>

#include "platform/present_stamp.h"

namespace varnel::platform {

class ScreenFeedback {
 public:
  virtual ~ScreenFeedback() = default;
  // Right before the commit that shows frame `frame`: asks to be told when
  // that frame is shown.
  virtual void Ask(std::uint64_t frame) = 0;
  // Without waiting: the answers that came since the last call.
  virtual std::vector<ScreenAnswer> Collect() = 0;
};

}  // namespace varnel::platform
