#pragma once
// Real-time scheduling on Windows for a session's timing threads: the timer
// thread at THREAD_PRIORITY_TIME_CRITICAL with the system's timer at 1 ms
// (timeBeginPeriod(1)) for as long, the presenting thread under the
// multimedia class scheduler (AvSetMmThreadCharacteristicsW, task "Games":
// frames paced to the display). Each refusal is one line of the report.
// Restoring undoes each part that was granted; the multimedia class
// scheduler's part on the thread that asked (the window's thread restores
// its own at the session's end), the rest from any thread.

#include <memory>

#include "platform/thread_scheduling.h"

namespace varnel::win32 {

// The task the presenting thread is registered for.
inline constexpr wchar_t kPresenterTask[] = L"Games";

class Win32ThreadScheduling final : public platform::ThreadScheduling {
 public:
  // `report`: stderr when empty.
  explicit Win32ThreadScheduling(platform::SchedulingReport report = {});

  std::unique_ptr<platform::RaisedThread> RaiseCallingThread(platform::TimingThread which) override;

 private:
  platform::SchedulingReport m_report;
};

}  // namespace varnel::win32
