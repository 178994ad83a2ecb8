#pragma once
// Keeping the screen awake under sway, which offers programs on Xwayland no
// idle inhibition of their own: its IPC socket takes the same command a
// user's configuration would give, `inhibit_idle open`, for the program's
// windows, and `inhibit_idle none` ends it.

#include <chrono>
#include <string>

#include "platform/idle_inhibitor.h"

namespace varnel::sway {

class SwayIdleInhibitor final : public platform::IdleInhibitor {
 public:
  // Long enough for a busy compositor to answer, short enough that one that
  // hangs does not freeze the window's thread for long.
  static constexpr std::chrono::milliseconds kDefaultTimeout{1500};

  // sway's socket from $SWAYSOCK, for the windows of this process.
  SwayIdleInhibitor();
  // `socketPath` empty: there is no sway to ask.
  SwayIdleInhibitor(std::string socketPath, int pid,
                    std::chrono::milliseconds timeout = kDefaultTimeout);
  ~SwayIdleInhibitor() override;
  SwayIdleInhibitor(const SwayIdleInhibitor&) = delete;
  SwayIdleInhibitor& operator=(const SwayIdleInhibitor&) = delete;

  // The windows the program has when it is called (the main window stays
  // open under the session's display). No sway, or a refusal, is no error.
  void Inhibit(const std::string& reason) override;
  void Release() override;
  bool Held() const override { return m_held; }

 private:
  // Runs one command; whether sway answered that it succeeded.
  bool Run(const std::string& command) const;

  std::string m_socketPath;
  int m_pid;
  std::chrono::milliseconds m_timeout;
  bool m_held = false;
};

}  // namespace varnel::sway
