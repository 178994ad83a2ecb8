/*
 * Sends real signals to death-test children and judges the quit handling by their exit status. In
 * each child the handler bumps an atomic counter that WaitFor polls.
 */
#include "backends/posix/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace varnel::tests {

using posix::QuitSignals;

namespace {

// Gives up after 20 seconds, so a lost signal fails the test instead of hanging it. The match is
// exact: a counter that has gone past `wanted` also times out.
bool WaitFor(const std::atomic<int>& value, int wanted) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (value.load() != wanted) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Each case in a child process of its own: the signals and the waiting
// thread are the process's.
TEST(QuitSignalsDeathTest, FirstSignalAsksToQuitSecondEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Status 2 means the first signal never reached the handler, 3 that the second left the
    // process running. Success for SIGTERM (15) is 128 + 15 = 143.
    EXPECT_EXIT(
        {
          QuitSignals signals;
          std::atomic<int> asked{0};
          signals.OnQuit([&asked] { ++asked; });
          ::kill(::getpid(), signal);
          if (!WaitFor(asked, 1)) std::_Exit(2);
          ::kill(::getpid(), signal);
          std::this_thread::sleep_for(std::chrono::seconds(20));
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(128 + signal), "");
  }
}

TEST(QuitSignalsDeathTest, ASignalBeforeTheHandlerIsKeptForIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pause lets the signal arrive while no handler is set.
  EXPECT_EXIT(
      {
        QuitSignals signals;
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::atomic<int> asked{0};
        signals.OnQuit([&asked] { ++asked; });
        std::_Exit(WaitFor(asked, 1) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnel::tests
