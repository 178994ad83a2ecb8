#pragma once
// Where a software device's finished frames go: a full-screen window on the
// screen, or a recorder in tests. The device owns its presenter.

#include <chrono>
#include <optional>
#include <vector>

#include "base/bitmap.h"
#include "platform/present_stamp.h"

namespace varnel::platform {

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Shows the frame and returns after about one display refresh with when it
  // reached the screen; nothing when it could not be shown (the window is
  // gone or hidden, or after Cancel).
  virtual std::optional<PresentStamp> Present(const base::Bitmap& frame) = 0;
  // Present, for a frame whose drawing began at `began` (steady clock). A
  // presenter that shows each frame a fixed time after it was asked for
  // counts that time from there, so that a frame that took longer to draw
  // (a figure, against a dark frame) shows no later than the others. By
  // default Present.
  virtual std::optional<PresentStamp> PresentDrawnSince(
      const base::Bitmap& frame, std::chrono::steady_clock::time_point /*began*/) {
    return Present(frame);
  }
  virtual PresentPath Path() const = 0;
  // From any thread: the screen times of numbered frames (PresentStamp's
  // `frame`) that came after their Present returned, each once. By default
  // none come.
  virtual std::vector<ScreenAnswer> TakeScreenAnswers() { return {}; }
  // Makes a frame that is to come ready ahead of its present, so that its
  // present costs what a repeated frame's does; nothing is shown. By
  // default nothing is done.
  virtual void Prepare(const base::Bitmap& /*frame*/) {}
  // The full-screen window has lost the focus or is minimised: frames are
  // not seen until it is restored.
  virtual bool Lost() const = 0;
  // Called by the device's Reset: the window goes back to full screen.
  virtual void Restore() = 0;
  // From any thread: a Present waiting now, and every later one, returns
  // nothing at once. Called before a stop releases the device, when a drawing
  // thread may be waiting on a window thread that waits on it.
  virtual void Cancel() = 0;
};

}  // namespace varnel::platform
