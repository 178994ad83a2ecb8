// The console's quit events, under Wine. Each case runs in a child process
// of its own (a death test): the handler routine and its state are the
// process's, and a second event ends the process.
//
// Wine delivers a real Ctrl+C (GenerateConsoleCtrlEvent to the process's own
// console) but no Ctrl+Break, and nothing can raise the close, logoff and
// shutdown events: those go through QuitEvents::HandleEvent, the routine's
// own work, called as the system would call it, on a thread of its own.

#include "backends/win32/quit_events.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace varnel::tests {

using namespace varnel::win32;
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const int kSecondEventExit = static_cast<int>(STATUS_CONTROL_C_EXIT);

template <typename Predicate>
bool WaitFor(Predicate done, Clock::duration timeout = 20s) {
  const auto limit = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A console of the child's own, so that its Ctrl+C reaches no other process
// (the console a test run was started from, say).
bool OwnConsole() {
  ::FreeConsole();
  return ::AllocConsole() != 0;
}

TEST(QuitEventsDeathTest, FirstCtrlCAsksToQuitSecondEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!OwnConsole()) std::_Exit(2);
        QuitEvents events;
        std::atomic<int> asked{0};
        events.OnQuit([&asked] { ++asked; });
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) std::_Exit(3);
        if (!WaitFor([&] { return asked == 1; })) std::_Exit(4);
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        std::this_thread::sleep_for(20s);
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(kSecondEventExit), "");
}

TEST(QuitEventsDeathTest, AnEventBeforeTheHandlerIsKeptForIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!OwnConsole()) std::_Exit(2);
        QuitEvents events;
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) std::_Exit(3);
        std::this_thread::sleep_for(200ms);
        std::atomic<int> asked{0};
        events.OnQuit([&asked] { ++asked; });
        std::_Exit(asked == 1 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(QuitEventsDeathTest, EveryQuitEventAsksToQuitAndTheSecondEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const DWORD event :
       {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    EXPECT_EXIT(
        {
          QuitEvents events(20s);
          std::atomic<int> asked{0};
          events.OnQuit([&asked] { ++asked; });
          std::thread([event] { QuitEvents::HandleEvent(event); }).detach();
          if (!WaitFor([&] { return asked == 1; })) std::_Exit(2);
          // The second while the first may still wait for the wind-up.
          QuitEvents::HandleEvent(CTRL_C_EVENT);
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(kSecondEventExit), "");
  }
}

TEST(QuitEventsDeathTest, CloseLogoffAndShutdownWaitForTheProgramToFinish) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    EXPECT_EXIT(
        {
          QuitEvents events(20s);
          std::atomic<int> asked{0};
          std::atomic<bool> returned{false};
          events.OnQuit([&asked] { ++asked; });
          std::thread routine([&, event] {
            QuitEvents::HandleEvent(event);
            returned = true;
          });
          if (!WaitFor([&] { return asked == 1; })) std::_Exit(2);
          std::this_thread::sleep_for(300ms);
          if (returned) std::_Exit(3);  // the system would have ended the process
          events.Finished();
          if (!WaitFor([&] { return returned.load(); }, 10s)) std::_Exit(4);
          routine.join();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(QuitEventsDeathTest, TheEndOfQuitEventsSaysTheProgramHasFinished) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> returned{false};
        std::thread routine;
        {
          QuitEvents events(20s);
          std::atomic<int> asked{0};
          events.OnQuit([&asked] { ++asked; });
          routine = std::thread([&] {
            QuitEvents::HandleEvent(CTRL_CLOSE_EVENT);
            returned = true;
          });
          if (!WaitFor([&] { return asked == 1; })) std::_Exit(2);
        }
        if (!WaitFor([&] { return returned.load(); }, 10s)) std::_Exit(3);
        routine.join();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(QuitEventsDeathTest, TheWaitForTheWindUpIsBounded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QuitEvents events(300ms);
        events.OnQuit([] {});
        const auto begin = Clock::now();
        QuitEvents::HandleEvent(CTRL_CLOSE_EVENT);  // never finished
        const auto waited = Clock::now() - begin;
        // At least the limit (less the system's rounding), and not forever.
        std::_Exit(waited >= 250ms && waited < 15s ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(QuitEventsDeathTest, CtrlCAndCtrlBreakDoNotWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    SCOPED_TRACE(event);
    EXPECT_EXIT(
        {
          QuitEvents events(60s);
          events.OnQuit([] {});
          const auto begin = Clock::now();
          const bool handled = QuitEvents::HandleEvent(event);
          std::_Exit(handled && Clock::now() - begin < 30s ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(QuitEventsDeathTest, AReplacedHandlerIsNoLongerRunningOnceOnQuitReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QuitEvents events;
        std::atomic<bool> inside{false};
        std::atomic<bool> done{false};
        events.OnQuit([&] {
          inside = true;
          std::this_thread::sleep_for(300ms);
          done = true;
        });
        std::thread([] { QuitEvents::HandleEvent(CTRL_C_EVENT); }).detach();
        if (!WaitFor([&] { return inside.load(); })) std::_Exit(2);
        std::atomic<int> replaced{0};
        events.OnQuit([&replaced] { ++replaced; });
        std::_Exit(done && replaced == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(QuitEventsTest, OtherEventsGoOnToTheNextHandler) {
  // Not quit events (3 and 4 are not used; 7 and up are not the console's):
  // nothing asked, and nothing of the process's state changed, so this case
  // runs in the test process itself.
  for (const unsigned long event : {3ul, 4ul, 7ul, 100ul}) {
    EXPECT_FALSE(QuitEvents::HandleEvent(event)) << event;
  }
}

}  // namespace
}  // namespace varnel::tests
