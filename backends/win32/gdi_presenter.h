#pragma once
// Shows the software device's frames in the session display's full-screen
// window on Windows. A phase's few distinct frames are kept as DIB sections,
// scaled to the window once (nearest texel, aspect kept, black bars), and
// each present is one BitBlt done on the thread that owns the window: under
// Wine what another thread draws reaches the screen only when the owner next
// runs. Every present is stamped with QueryPerformanceCounter after GdiFlush
// (and DwmFlush where a compositor runs). GDI never waits for the vertical
// retrace, so each Present is paced to the next refresh of the display on the
// clock, as SdlPresenter does on Linux.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/bitmap.h"
#include "platform/frame_presenter.h"
#include "platform/window_system.h"

namespace varnel::win32 {

// How long after it was asked for a frame is shown: time enough to scale a
// new frame into its DIB section and copy it to a 1920x1080 screen (about
// 4 ms under Wine); at 3840x2160 that takes about 13 ms, and a phase's first
// frame shows that much later than the frames kept (bench/present_bench).
inline constexpr std::chrono::steady_clock::duration kFrameLatency = std::chrono::milliseconds(10);

class GdiPresenter final : public platform::FramePresenter {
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
  // Cancels, so tasks still queued on the loop leave the window alone.
  ~GdiPresenter() override;
  GdiPresenter(const GdiPresenter&) = delete;
  GdiPresenter& operator=(const GdiPresenter&) = delete;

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
  // How many times a frame was drawn into a DIB section (scaled, or copied
  // when as large as the window): once per frame and window size while the
  // frame stays among those kept.
  std::uint64_t Scalings() const;

  struct State;

 private:
  bool OnUiThread() const;
  // Waits until the first refresh boundary after `from`, which may have
  // passed already; false when cancelled meanwhile.
  bool WaitForRefreshAfter(std::chrono::steady_clock::time_point from);
  bool WaitUntil(std::chrono::steady_clock::time_point when);
  // From another thread: hands the frame to the loop to be made ready and
  // waits for it; the frame's ticket, or nothing when it cannot be shown.
  std::optional<std::uint64_t> ReadyOnLoop(const base::Bitmap& frame);

  std::shared_ptr<State> m_state;
  platform::WindowSystem& m_system;
  platform::PostToUi m_post;
  unsigned long m_uiThread = 0;  // the window's thread (a Win32 thread id)
  std::atomic<bool> m_lost{false};
  std::chrono::steady_clock::time_point m_epoch;
  std::chrono::steady_clock::duration m_period;
  // From asking for a present to showing it: kFrameLatency, or less than a
  // refresh on a fast display, so that no frame counts as a refresh late.
  std::chrono::steady_clock::duration m_latency;
  bool m_lockedToRetrace = false;
};

}  // namespace varnel::win32
