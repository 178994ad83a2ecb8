#pragma once
// Shows the software device's frames in the session display's full-screen
// window. SDL draws only on the user-interface thread, so frames presented
// from the timer thread are handed to it and waited for; the window surface
// never waits for the vertical retrace, so each Present is paced to the next
// refresh of the display on a monotonic clock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "backends/sdl/frame_scaling.h"
#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/frame_presenter.h"
#include "platform/server_pictures.h"
#include "platform/window_system.h"

namespace varnel::sdl {

// A full-screen window back over the whole screen, shown and raised: what a
// presenter's Restore does once the window is back.
void CoverScreenAgain(platform::NativeWindow& window, platform::WindowSystem& system);

// A presenter's Restore over the state it shares with the loop (its mutex,
// `cancelled` and `window`): the window is covered again on the
// user-interface thread, at once there and posted from any other thread.
template <class SharedState>
void RestoreCover(const std::shared_ptr<SharedState>& shared, platform::WindowSystem& system,
                  bool onUiThread, const platform::PostToUi& post) {
  auto restore = [shared, &system] {
    std::lock_guard lock(shared->mutex);
    if (shared->cancelled || !shared->window) return;
    CoverScreenAgain(*shared->window, system);
  };
  if (onUiThread) {
    restore();
  } else {
    // Not waited for: the frames that follow are skipped until the window
    // has the focus again, which its form reports.
    post(std::move(restore));
  }
}

// Now on the steady clock the session's ticks use, in microseconds.
std::int64_t SteadyMicroseconds();

// Where the presenter keeps its scaled frames on the display server, for a
// window; null: nowhere, each frame goes through the window's surface. The
// program hands in the X server's pixmaps where SDL's windows are on X11.
using OpenServerPictures =
    std::function<std::unique_ptr<platform::ServerPictures>(platform::NativeWindow*)>;

// How long after it was asked for a frame is shown: time enough to scale a
// new frame for a 3840x2160 screen and hand it to the server.
inline constexpr std::chrono::steady_clock::duration kFrameLatency = std::chrono::milliseconds(10);

class SdlPresenter final : public platform::FramePresenter {
 public:
  // Made on the user-interface thread, the one running `app`'s loop. The
  // window must outlive the presenter. refreshRate 0: the rate of the
  // display the window is on, or 60 Hz when that is unknown.
  SdlPresenter(platform::NativeWindow* window, platform::WindowSystem& system,
               platform::PostToUi post, std::uint32_t refreshRate = 0,
               OpenServerPictures openServerPictures = {});
  // Cancels, so tasks still queued on the loop leave the window alone.
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  std::optional<platform::PresentStamp> Present(const base::Bitmap& frame) override;
  platform::PresentPath Path() const override;
  void Prepare(const base::Bitmap& frame) override;
  bool Lost() const override { return m_lost; }
  void Restore() override;
  void Cancel() override;

  // Told by the display's form when its window loses or regains the focus,
  // or is minimised or restored.
  void SetLost(bool lost) { m_lost = lost; }

  std::chrono::steady_clock::duration Period() const { return m_period; }

  struct State;

 private:
  bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }
  // Waits until the next refresh boundary, or until `when`; false when
  // cancelled meanwhile.
  bool WaitForRefresh();
  bool WaitUntil(std::chrono::steady_clock::time_point when);
  // From another thread: hands the frame to the loop to be made ready and
  // waits for it; the frame's ticket, or nothing when it cannot be shown.
  std::optional<std::uint64_t> ReadyOnLoop(const base::Bitmap& frame);

  std::shared_ptr<State> m_state;
  platform::WindowSystem& m_system;
  platform::PostToUi m_post;
  const std::thread::id m_uiThread;
  std::atomic<bool> m_lost{false};
  std::chrono::steady_clock::time_point m_epoch;
  std::chrono::steady_clock::duration m_period;
  // From asking for a present to showing it: kFrameLatency, or less than a
  // refresh on a fast display, so that no frame counts as a refresh late.
  std::chrono::steady_clock::duration m_latency;
};

}  // namespace varnel::sdl
