#pragma once
// Shows the software device's frames in the session display's full-screen
// window on Windows. A phase's few distinct frames are kept as DIB sections,
// scaled to the window once (nearest texel, aspect kept, black bars), and
// each present is one BitBlt done on the thread that owns the window (under
// Wine what another thread draws reaches the screen only when the owner next
// runs), of the part where the frame differs from the one the window shows:
// all of it when that is not known, or the system asked the window to paint
// since (HandleWindow::PaintRequests). Every present is stamped with
// QueryPerformanceCounter after GdiFlush (and DwmFlush where a compositor
// runs). GDI never waits for the vertical retrace: LoopPresenter paces each
// Present to the display's refresh on the clock.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/bitmap.h"
#include "platform/loop_presenter.h"
#include "platform/window_system.h"

namespace varnel::win32 {

class GdiPresenter final : public platform::LoopPresenter {
 public:
  // The frames kept: a phase's two and the next phase's first, with room to
  // spare (as ScaledFrames on Linux).
  static constexpr std::size_t kCapacity = 4;

  // Made on the thread of the windows' message loop, which owns the window
  // (a win32::HandleWindow; any other window shows nothing). The window must
  // outlive the presenter. refreshRate 0: the rate of the monitor the window
  // is on, or 60 Hz when that is unknown.
  GdiPresenter(platform::NativeWindow* window, platform::WindowSystem& system,
               platform::PostToUi post, std::uint32_t refreshRate = 0);
  GdiPresenter(const GdiPresenter&) = delete;
  GdiPresenter& operator=(const GdiPresenter&) = delete;

  platform::PresentPath Path() const override;

  // How many times a frame was drawn into a DIB section (scaled, or copied
  // when as large as the window): once per frame and window size while the
  // frame stays among those kept.
  std::uint64_t Scalings() const;

  struct State;

 private:
  GdiPresenter(std::shared_ptr<State> state, platform::WindowSystem& system,
               platform::PostToUi post, std::uint32_t refreshRate);
  bool OnUiThread() const override;

  State& m_state;
  unsigned long m_uiThread = 0;  // the window's thread (a Win32 thread id)
  bool m_lockedToRetrace = false;
};

}  // namespace varnel::win32
