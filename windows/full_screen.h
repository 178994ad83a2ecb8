#pragma once
// Waiting for a full-screen window to cover the whole screen: window
// managers place such a window when they see fit, maybe after an animation,
// and some never give it the focus that would tell.

#include <cstdint>
#include <functional>

#include "base/geometry.h"
#include "platform/window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace varnel::windows {

// How long the window may take to come up over the whole screen once shown,
// and how often it is looked at meanwhile.
inline constexpr int kCoverTimeoutMs = 5000;
// After this long without covering the screen the window asks again.
inline constexpr int kCoverAskAgainMs = 1000;
inline constexpr int kCoverPollMs = 50;
inline constexpr char kCannotCoverScreen[] =
    "The session window could not be shown over the whole screen.";

bool CoversScreen(const platform::NativeWindow* native, base::Size screen);

// Looks every kCoverPollMs, from Start, whether the form covers the screen;
// tells `covered` once it does, or `timedOut` after kCoverTimeoutMs. Either
// is told at most once, and not after Stop.
class CoverWatch {
 public:
  CoverWatch(toolkit::Form& form, std::function<void()> covered, std::function<void()> timedOut);

  // When the form has been shown.
  void Start();
  // Looks now; also from the form's activation.
  void Check();
  void Stop() { m_timer.SetEnabled(false); }

 private:
  toolkit::Form& m_form;
  std::function<void()> m_covered;
  std::function<void()> m_timedOut;
  toolkit::Timer m_timer;
  std::uint64_t m_shownAtMs = 0;
  bool m_askedAgain = false;
  bool m_told = false;
};

}  // namespace varnel::windows
