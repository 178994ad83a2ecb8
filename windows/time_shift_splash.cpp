#include "windows/time_shift_splash.h"

#include "platform/font.h"
#include "base/geometry.h"
#include "platform/window_system.h"
#include "session/year_words.h"

namespace varnel {

namespace {
constexpr int kModalOk = 1;
}  // namespace

TForm3::TForm3(platform::Application& app) : platform::Form(app), Label1(*this), Timer1(app) {
  SetCaption("Form3");
  SetColour(platform::kBlack);
  // Without a window manager only a full-screen, topmost window is sure to
  // sit at (0, 0) above the main window.
  SetTopmost(true);
  SetFullScreen(true);

  Label1.SetTextColour(platform::kLime);
  Label1.SetTransparent(true);
  Label1.SetFont(platform::FontSpec{"Tahoma", kSplashFontPixels});
  Label1.SetAutoSize(true);
  Label1.SetCaption("Label1");

  Timer1.SetEnabled(false);
  Timer1.SetInterval(kSplashMs);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TForm3::ShowTimeShiftSplash(int index) {
  Label1.SetCaption(SplashText(index));
  const platform::Size screen = App().System().ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // Each half is truncated on its own, not their difference: with odd sizes
  // the text sits a pixel further on, where it has always been.
  const platform::Rect label = Label1.Bounds();
  Label1.SetBounds({screen.width / 2 - label.width / 2, screen.height / 2 - label.height / 2,
                    label.width, label.height});
  Timer1.SetEnabled(true);
  ShowModal();
}

void TForm3::Timer1Timer() {
  Timer1.SetEnabled(false);
  SetModalResult(kModalOk);
}

}  // namespace varnel
