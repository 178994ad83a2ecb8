// The timing threads' scheduling on Windows, under Wine: the timer thread
// at time-critical priority and put back from another thread, as the
// session's end does; the presenting thread under the multimedia class
// scheduler and out of it again.

#include "backends/win32/thread_scheduling.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnel::tests {
namespace {

using platform::RaisedThread;
using platform::TimingThread;
using win32::Win32ThreadScheduling;

TEST(Win32ThreadScheduling, TheTimerThreadIsTimeCriticalUntilPutBackFromAnyThread) {
  for (const int before : {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL}) {
    SCOPED_TRACE(before);
    std::vector<std::string> report;
    Win32ThreadScheduling scheduling([&](const std::string& line) { report.push_back(line); });
    std::unique_ptr<RaisedThread> raised;
    std::atomic<bool> ready{false};
    std::atomic<bool> undone{false};
    HANDLE thread = nullptr;
    int during = 0;
    std::thread timer([&] {
      ::SetThreadPriority(::GetCurrentThread(), before);
      ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread,
                        THREAD_QUERY_INFORMATION, FALSE, 0);
      raised = scheduling.RaiseCallingThread(TimingThread::Timer);
      during = ::GetThreadPriority(::GetCurrentThread());
      ready = true;
      // Alive until the raise has been undone, from this test's thread.
      while (!undone) ::Sleep(1);
    });
    while (!ready) ::Sleep(1);
    EXPECT_EQ(raised->Had(), "time-critical");
    EXPECT_EQ(::GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    raised.reset();
    EXPECT_EQ(::GetThreadPriority(thread), before);
    undone = true;
    timer.join();
    ::CloseHandle(thread);
    EXPECT_EQ(during, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_TRUE(report.empty()) << report.front();
  }
}

TEST(Win32ThreadScheduling, ThePresentingThreadJoinsTheMultimediaClassScheduler) {
  std::vector<std::string> report;
  Win32ThreadScheduling scheduling([&](const std::string& line) { report.push_back(line); });
  std::thread presenter([&] {
    auto raised = scheduling.RaiseCallingThread(TimingThread::Presenter);
    EXPECT_EQ(raised->Had(), "mmcss Games");
    raised.reset();
    // Asked again, as the next session would.
    EXPECT_EQ(scheduling.RaiseCallingThread(TimingThread::Presenter)->Had(), "mmcss Games");
  });
  presenter.join();
  EXPECT_TRUE(report.empty()) << report.front();
}

}  // namespace
}  // namespace varnel::tests
