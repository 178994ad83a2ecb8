#pragma once
// Shows the software device's frames in the session display's full-screen
// window. SDL draws only on the user-interface thread, so frames presented
// from the timer thread are handed to it and waited for; the window surface
// never waits for the vertical retrace, so each Present is paced to the next
// refresh of the display on a monotonic clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "backends/sdl/frame_scaling.h"
#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/loop_presenter.h"
#include "platform/screen_feedback.h"
#include "platform/server_pictures.h"
#include "platform/window_system.h"

namespace varnel::sdl {

// Now on the steady clock the session's ticks use, in microseconds.
std::int64_t SteadyMicroseconds();

// Where the presenter keeps its scaled frames on the display server, for a
// window; null: nowhere, each frame goes through the window's surface. The
// program hands in the X server's pixmaps where SDL's windows are on X11.
using OpenServerPictures =
    std::function<std::unique_ptr<platform::ServerPictures>(platform::NativeWindow*)>;
// Where the compositor tells when the window's frames were shown; null:
// nowhere. The program hands in Wayland's presentation feedback natively
// there.
using OpenScreenFeedback =
    std::function<std::unique_ptr<platform::ScreenFeedback>(platform::NativeWindow*)>;

// The frames go through the window's surface, or the server's pictures
// where the program hands them in; the hand-over and pacing are
// LoopPresenter's.
class SdlPresenter final : public platform::LoopPresenter {
 public:
  // Made on the user-interface thread, the one running `app`'s loop. The
  // window must outlive the presenter. refreshRate 0: the rate of the
  // display the window is on, or 60 Hz when that is unknown.
  SdlPresenter(platform::NativeWindow* window, platform::WindowSystem& system,
               platform::PostToUi post, std::uint32_t refreshRate = 0,
               OpenServerPictures openServerPictures = {},
               const OpenScreenFeedback& openScreenFeedback = {});
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  platform::PresentPath Path() const override;
  std::vector<platform::ScreenAnswer> TakeScreenAnswers() override;

  struct State;

 private:
  SdlPresenter(std::shared_ptr<State> state, platform::NativeWindow* window,
               platform::WindowSystem& system, platform::PostToUi post, std::uint32_t refreshRate);

  bool OnUiThread() const override { return std::this_thread::get_id() == m_uiThread; }

  const std::thread::id m_uiThread;
  // Whether the server shows the frames on its refresh (and says when).
  const bool m_onRefresh;
};

}  // namespace varnel::sdl
