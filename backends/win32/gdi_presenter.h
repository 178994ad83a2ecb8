#pragma once
// Shows the software device's frames in the session display's full-screen
// window on Windows. A phase's few distinct frames are kept as DIB sections,
// scaled to the screen once (aspect kept, black bars), and each present is a
// BitBlt done on the thread that owns the window: under Wine what another
// thread draws reaches the screen only when the owner next runs. Every
// present is stamped with QueryPerformanceCounter after GdiFlush (and
// DwmFlush where a compositor runs).

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bitmap.h"
#include "platform/frame_presenter.h"
#include "platform/window_system.h"

namespace varnel::win32 {

class GdiPresenter final : public platform::FramePresenter {
 public:
  // Made on the thread of the windows' message loop; the window must outlive
  // the presenter. refreshRate 0: the rate of the monitor the window is on,
  // or 60 Hz when that is unknown.
  GdiPresenter(platform::NativeWindow* window, platform::WindowSystem& system,
               platform::PostToUi post, std::uint32_t refreshRate = 0);
  ~GdiPresenter() override;
  GdiPresenter(const GdiPresenter&) = delete;
  GdiPresenter& operator=(const GdiPresenter&) = delete;

  std::optional<platform::PresentStamp> Present(const platform::Bitmap& frame) override;
  platform::PresentPath Path() const override;
  void Prepare(const platform::Bitmap& frame) override;
  bool Lost() const override;
  void Restore() override;
  void Cancel() override;

  // Told by the display's form when its window loses or regains the focus,
  // or is minimised or restored.
  void SetLost(bool lost);

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace varnel::win32
