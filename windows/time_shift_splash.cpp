#include "windows/time_shift_splash.h"

#include "base/geometry.h"
#include "platform/font.h"
#include "platform/window_system.h"
#include "session/year_words.h"

namespace varnel::windows {

namespace {
constexpr int kModalOk = 1;
}  // namespace

TimeShiftSplash::TimeShiftSplash(toolkit::Application& app)
    : toolkit::Form(app), yearsLabel(*this), closeTimer(app) {
  SetCaption("Form3");
  SetColour(base::kBlack);
  // Without a window manager only a full-screen, topmost window is sure to
  // sit at (0, 0) above the main window.
  SetTopmost(true);
  SetFullScreen(true);

  yearsLabel.SetTextColour(base::kLime);
  yearsLabel.SetTransparent(true);
  yearsLabel.SetFont(platform::FontSpec{"Tahoma", kSplashFontPixels});
  yearsLabel.SetAutoSize(true);
  yearsLabel.SetCaption("yearsLabel");

  closeTimer.SetEnabled(false);
  closeTimer.SetInterval(kSplashMs);
  closeTimer.OnTimer = [this] { OnCloseTimer(); };
}

void TimeShiftSplash::ShowTimeShiftSplash(int index) {
  yearsLabel.SetCaption(session::SplashText(index));
  const base::Size screen = ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // Each half is truncated on its own, not their difference: with odd sizes
  // the text sits a pixel further on, where it has always been.
  const base::Rect label = yearsLabel.Bounds();
  yearsLabel.SetBounds({screen.width / 2 - label.width / 2, screen.height / 2 - label.height / 2,
                        label.width, label.height});
  closeTimer.SetEnabled(true);
  ShowModal();
}

void TimeShiftSplash::OnCloseTimer() {
  closeTimer.SetEnabled(false);
  SetModalResult(kModalOk);
}

}  // namespace varnel::windows
