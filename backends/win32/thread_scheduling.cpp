/*
 * Raises the calling thread for one of two timing roles and hands back an object whose destructor
 * undoes it. RaiseCallingThread records in that object what the system granted, and the destructor
 * puts back only what is recorded. A refusal does not stop the remaining steps, so the caller gets
 * an object either way.
 */
#include "backends/win32/thread_scheduling.h"

#include <windows.h>
// After windows.h, which they need.
#include <avrt.h>
#include <mmsystem.h>

#include <string>
#include <utility>

#include "backends/win32/wide_text.h"

namespace varnel::win32 {

namespace {

using platform::RaisedThread;
using platform::TimingThread;

std::string PriorityName(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_TIME_CRITICAL: return "time-critical";
    case THREAD_PRIORITY_HIGHEST: return "highest";
    case THREAD_PRIORITY_ABOVE_NORMAL: return "above-normal";
    case THREAD_PRIORITY_NORMAL: return "normal";
    default: return "priority " + std::to_string(priority);
  }
}

class Win32RaisedThread final : public RaisedThread {
 public:
  Win32RaisedThread() = default;
  ~Win32RaisedThread() override {
    if (m_task) ::AvRevertMmThreadCharacteristics(m_task);
    if (m_thread) {
      if (m_priorityRaised) ::SetThreadPriority(m_thread, m_priorityBefore);
      ::CloseHandle(m_thread);
    }
    // Windows wants each successful timeBeginPeriod matched by a timeEndPeriod with the same
    // value, hence the flag.
    if (m_periodRaised) ::timeEndPeriod(1);
  }
  Win32RaisedThread(const Win32RaisedThread&) = delete;
  Win32RaisedThread& operator=(const Win32RaisedThread&) = delete;

  std::string Had() const override { return m_had; }

  std::string m_had = "normal";
  bool m_periodRaised = false;
  // A handle of its own, which any thread may use to put the priority back.
  HANDLE m_thread = nullptr;
  int m_priorityBefore = THREAD_PRIORITY_NORMAL;
  bool m_priorityRaised = false;
  HANDLE m_task = nullptr;
};

}  // namespace

Win32ThreadScheduling::Win32ThreadScheduling(platform::SchedulingReport report)
    : m_report(std::move(report)) {}

std::unique_ptr<RaisedThread> Win32ThreadScheduling::RaiseCallingThread(TimingThread which) {
  auto raised = std::make_unique<Win32RaisedThread>();
  const auto refused = [this](const std::string& what) {
    platform::ReportRefusal(m_report, "varnel: " + what);
  };
  // The presenter's branch returns early: m_thread stays null and m_periodRaised false, so the
  // destructor only reverts the multimedia task.
  if (which == TimingThread::Presenter) {
    DWORD taskIndex = 0;
    raised->m_task = ::AvSetMmThreadCharacteristicsW(kPresenterTask, &taskIndex);
    if (raised->m_task) {
      raised->m_had = "mmcss " + Narrow(kPresenterTask);
    } else {
      refused("the presenting thread has no multimedia class scheduling: " + LastErrorText());
      raised->m_had = PriorityName(::GetThreadPriority(::GetCurrentThread()));
    }
    return raised;
  }

  raised->m_periodRaised = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  if (!raised->m_periodRaised) refused("the system's timer cannot be set to 1 ms");
  const HANDLE process = ::GetCurrentProcess();
  // GetCurrentThread gives a pseudo-handle that means whichever thread uses it; only a duplicate
  // still names this thread when the destructor runs on another.
  if (!::DuplicateHandle(process, ::GetCurrentThread(), process, &raised->m_thread,
                         THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION, FALSE, 0)) {
    raised->m_thread = nullptr;
  }
  raised->m_priorityBefore = ::GetThreadPriority(::GetCurrentThread());
  // A normal thread (0) is below time-critical (15), so it is raised and later set back to 0; one
  // already at 15 is left alone.
  if (raised->m_priorityBefore != THREAD_PRIORITY_ERROR_RETURN &&
      raised->m_priorityBefore < THREAD_PRIORITY_TIME_CRITICAL) {
    // Without the duplicated handle the old priority could not be put back, so the raise is not
    // tried.
    if (raised->m_thread &&
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
      raised->m_priorityRaised = true;
    } else {
      refused("the timer thread may not run at time-critical priority: " + LastErrorText());
    }
  }
  // Read back from the system, so after a refusal Had() names the priority the thread really runs
  // at.
  raised->m_had = PriorityName(::GetThreadPriority(::GetCurrentThread()));
  return raised;
}

}  // namespace varnel::win32
