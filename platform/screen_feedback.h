#pragma once
// A compositor's word on when each frame of one window reached the screen
// (natively on Wayland: presentation feedback on the window's surface). The
// answers come when the compositor sends them, which may be after the next
// frame (sway nested in an X server answers only then), so a present never
// waits for one: they are collected as they come.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/present_stamp.h"

namespace varnel::platform {

class ScreenFeedback {
 public:
  virtual ~ScreenFeedback() = default;
  // Right before the commit that shows frame `frame`: asks to be told when
  // that frame is shown.
  virtual void Ask(std::uint64_t frame) = 0;
  // From any thread: the answers that came since the last call.
  virtual std::vector<ScreenAnswer> Collect() = 0;
  // Told, on a thread of the feedback's own, when the compositor has drawn
  // a frame asked about; by default never.
  virtual void OnRendered(std::function<void(std::uint64_t frame)> /*rendered*/) {}
  // On the window's thread, once that frame was drawn: commits the same
  // picture again, for a compositor that tells when a drawn frame was shown
  // only once it draws again. Nothing when a later frame was asked about
  // since.
  virtual void CommitAgain(std::uint64_t /*frame*/) {}
};

}  // namespace varnel::platform
