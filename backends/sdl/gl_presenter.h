#pragma once
// Shows the software device's frames in the session display's window through
// OpenGL: the frame goes up as a texture, the GPU scales it as the processor
// path would (nearest neighbour, aspect kept, black bars), and one swap per
// frame, locked to the retrace, puts it on the screen. Where the system has
// no retrace to lock to (a virtual X server's software GLX), the swaps are
// paced on the clock as SdlPresenter's copies are, and Path says so.
//
// The context lives on the user-interface thread; frames presented from
// other threads are handed to it and waited for, with SdlPresenter's
// Cancel and Lost contract. Frames come from that thread (the warm-up) and
// from each phase's timer thread, a context can be current on one thread at
// a time, and SDL keeps its windows (their size, Wayland's EGL window) on
// the user-interface thread: moving the context along would cost more than
// the hand-over.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backends/sdl/glx_retrace_counter.h"
#include "base/bitmap.h"
#include "platform/frame_presenter.h"
#include "platform/loop_presenter.h"
#include "platform/window_system.h"

namespace varnel::sdl {

// When a swap reached the screen: the clock read after it completed, or the
// retrace counter's time where it has a plausible one.
platform::PresentStamp StampOfSwap(std::int64_t clockUs, std::optional<RetraceCount> count);

// The context version to ask for; 0: SDL's default (the highest there is).
struct GlContextVersion {
  int major = 0;
  int minor = 0;
};

class GlPresenter final : public platform::FramePresenter {
 public:
  // On the user-interface thread, for a window of SdlWindowSystem made for
  // OpenGL; the window must outlive the presenter. Null, with the reason in
  // `failure`, when no context with the shaders it needs can be made.
  static std::unique_ptr<GlPresenter> Create(platform::NativeWindow* window,
                                             platform::WindowSystem& system,
                                             platform::PostToUi post, std::string& failure,
                                             GlContextVersion version = {});
  // Cancels, and deletes the context on the user-interface thread.
  ~GlPresenter() override;
  GlPresenter(const GlPresenter&) = delete;
  GlPresenter& operator=(const GlPresenter&) = delete;

  std::optional<platform::PresentStamp> Present(const base::Bitmap& frame) override;
  platform::PresentPath Path() const override { return {"gpu", m_refreshHz, m_lockedToRetrace}; }
  bool Lost() const override { return m_lost; }
  void Restore() override;
  void Cancel() override;

  // Told by the display's form when its window loses or regains the focus,
  // or is minimised or restored.
  void SetLost(bool lost) { m_lost = lost; }

  struct State;

 private:
  GlPresenter(std::shared_ptr<State> state, platform::WindowSystem& system, platform::PostToUi post,
              std::uint32_t refreshHz, bool lockedToRetrace);
  bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }
  // Without a swap locked to the retrace: waits until the next refresh
  // boundary on the clock; false when cancelled meanwhile.
  bool WaitForRefresh();
  // From another thread: the frame shown by a task on the loop.
  std::optional<platform::PresentStamp> HandOver(const base::Bitmap& frame);

  std::shared_ptr<State> m_state;
  platform::WindowSystem& m_system;
  platform::PostToUi m_post;
  const std::thread::id m_uiThread;
  const std::uint32_t m_refreshHz;
  const bool m_lockedToRetrace;
  std::atomic<bool> m_lost{false};
  const platform::RefreshPacing m_pacing;
};

}  // namespace varnel::sdl
