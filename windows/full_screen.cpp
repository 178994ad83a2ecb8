/*
 * Polls a form by timer until its window covers the screen, then runs one of two callbacks. Start
 * notes the time and enables the timer; ticks and outside calls share Check, which measures the
 * wait from that time.
 */
#include "windows/full_screen.h"

#include <utility>

namespace varnel::windows {

bool CoversScreen(const platform::NativeWindow* native, base::Size screen) {
  if (!native || !native->OnScreen()) return false;
  const base::Rect b = native->Bounds();
  // A window larger than the screen counts too: left -5 and width 1930 reach 1925, past a screen
  // 1920 wide.
  return b.left <= 0 && b.top <= 0 && b.left + b.width >= screen.width &&
         b.top + b.height >= screen.height;
}

CoverWatch::CoverWatch(toolkit::Form& form, std::function<void()> covered,
                       std::function<void()> timedOut)
    : m_form(form),
      m_covered(std::move(covered)),
      m_timedOut(std::move(timedOut)),
      m_timer(form.App()) {
  m_timer.SetInterval(kCoverPollMs);
  m_timer.SetEnabled(false);
  m_timer.OnTimer = [this] { Check(); };
}

void CoverWatch::Start() {
  m_shownAtMs = m_form.App().System().Milliseconds();
  m_timer.SetEnabled(true);
}

void CoverWatch::Check() {
  // A late call for a window already closed, or once told, does nothing.
  if (!m_form.Visible() || m_told) {
    Stop();
    return;
  }
  if (CoversScreen(m_form.Native(), m_form.App().System().ScreenSize())) {
    Stop();
    // Set before the callback, so a Check made from within it only stops the timer.
    m_told = true;
    m_covered();
    return;
  }
  const std::uint64_t waited = m_form.App().System().Milliseconds() - m_shownAtMs;
  if (waited >= std::uint64_t{kCoverAskAgainMs} && !m_askedAgain) {
    m_askedAgain = true;
    m_form.Native()->AskFullScreenAgain();
  }
  if (waited >= std::uint64_t{kCoverTimeoutMs}) {
    Stop();
    m_told = true;
    m_timedOut();
  }
}

}  // namespace varnel::windows
