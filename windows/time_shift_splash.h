#pragma once
// The splash shown before a session of a course that reaches back in time:
// "Minus" and the years in words, lime on black over the whole screen, for
// seven seconds, while the main window waits.
//
//   TimeShiftSplash splash(app);                      // created with the main window
//   splash.ShowTimeShiftSplash(SplashIndex(yearShift));  // returns when gone

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/label.h"

namespace varnel::windows {

inline constexpr int kSplashMs = 7000;
inline constexpr int kSplashFontPixels = 32;

class TimeShiftSplash : public toolkit::Form {
 public:
  explicit TimeShiftSplash(toolkit::Application& app);

  toolkit::Label yearsLabel;
  toolkit::Timer closeTimer;

  // Shows the text for the index (clamped to the table) centred on the
  // screen and runs the splash modally until closeTimer closes it.
  void ShowTimeShiftSplash(int index);

  // Closes the splash once its time is up.
  void OnCloseTimer();
};

}  // namespace varnel::windows
