// The Windows periodic timers, under Wine: the schedule of one timer, the
// cases every backend's timers are held to for both kinds, and what is
// particular to each kind.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "backends/win32/periodic_timers.h"
#include "tests/support/periodic_timers_contract.h"

namespace varnel::tests {

using namespace varnel::win32;
namespace {

using namespace std::chrono_literals;
using timers_contract::Clock;
using timers_contract::TimerId;
using timers_contract::WaitFor;

// --- The schedule of one timer -------------------------------------------

TEST(TickPlanTest, KeepsTheGridAndDropsTicksThatAreTooLate) {
  const Clock::time_point deadline{1h};
  const auto period = timers_contract::kLateTickPeriod;
  for (const auto& c : timers_contract::kLateTickCases) {
    const TickPlan plan = PlanTick(deadline, period, deadline + c.now, 0ms);
    EXPECT_EQ(plan.fire, c.fire) << c.what;
    EXPECT_EQ(plan.next - deadline, c.next) << c.what;
  }
  // A tick may also come a little before its deadline, by the earliness.
  const auto earliness = 2ms;
  const timers_contract::LateTickCase early[] = {
      {"early, within the earliness", -2ms, true, 10ms},
      {"earlier than the earliness", -3ms, false, 0ms},
      {"a catch-up tick just after one served", -9ms, false, 0ms},
      {"the next deadline's tick a little early", 8ms, true, 20ms},
      {"too late, though within the earliness of the next", 7ms, false, 10ms},
  };
  for (const auto& c : early) {
    const TickPlan plan = PlanTick(deadline, period, deadline + c.now, earliness);
    EXPECT_EQ(plan.fire, c.fire) << c.what;
    EXPECT_EQ(plan.next - deadline, c.next) << c.what;
  }
}

// --- What is particular to each kind ----------------------------------------

TEST(MultimediaTimersTest, IdsOfAnotherObjectAreNotItsToKill) {
  // The system's multimedia timers are the process's, and so are the ids;
  // each object kills only its own.
  MultimediaTimers timers;
  MultimediaTimers others;
  std::atomic<int> calls{0};
  const TimerId id = others.StartPeriodic(2, [&] { ++calls; });
  ASSERT_NE(id, 0u);
  timers.Stop(id);
  const int before = calls;
  EXPECT_TRUE(WaitFor([&] { return calls >= before + 3; }));
  others.Stop(id);
}

TEST(MultimediaTimersTest, AFlickersTicksStartNoEarlierThanTheirDeadlines) {
  // The system's ticks count whole milliseconds of a clock of their own and
  // may come ahead of the performance counter's deadlines; at the periods of
  // a flicker each callback still starts at start + k * period or later.
  const auto period = 25ms;
  constexpr std::size_t kTicks = 24;
  MultimediaTimers timers;
  const auto [start, ticks] = timers_contract::RecordTicks(timers, period, kTicks);
  ASSERT_EQ(ticks.size(), kTicks);
  for (std::size_t n = 1; n <= ticks.size(); ++n) {
    EXPECT_GE(timers_contract::DeadlinesBy(start, period, ticks[n - 1], 0ms),
              static_cast<std::int64_t>(n))
        << "tick " << n << " came before its deadline";
  }
}

TEST(WaitableTimersTest, TakesTheHighResolutionTimerWhereTheSystemHasIt) {
  // Wine and Windows 10 1803 and later take the flag; the fallback is for
  // older systems. Reported, so that a run shows which one it measured.
  WaitableTimers timers;
  RecordProperty("high_resolution", timers.HighResolution() ? "yes" : "no");
  std::atomic<int> calls{0};
  const TimerId id = timers.StartPeriodic(3, [&] { ++calls; });
  EXPECT_TRUE(WaitFor([&] { return calls >= 3; }));
  timers.Stop(id);
}

}  // namespace

// --- What every backend promises, for both kinds ----------------------------

// Under Wine the scheduler may hold a tick's thread for milliseconds between
// the decision to fire and the call, and a sleep may end a little early.
struct MultimediaTimersTraits {
  using Timers = MultimediaTimers;
  // The millisecond the multimedia timer's grid may start before ours, and
  // the earliness its ticks are served with, at the short periods of the
  // suite.
  static constexpr std::chrono::milliseconds kAhead{3};
  static constexpr int kStressRounds = 200;
  static constexpr std::chrono::milliseconds kSleepShortfall{5};
  static constexpr bool kStartsHalfAPeriodApart = false;
  // Wine's timers under load: a third of the deadlines at least.
  static constexpr int kShareOfDeadlines = 3;
  static std::int64_t PresentsClockUs() { return PerformanceMicroseconds(); }
};

struct WaitableTimersTraits {
  using Timers = WaitableTimers;
  static constexpr std::chrono::milliseconds kAhead{0};
  static constexpr int kStressRounds = 200;
  static constexpr std::chrono::milliseconds kSleepShortfall{5};
  static constexpr bool kStartsHalfAPeriodApart = false;
  // Wine's timers under load: a third of the deadlines at least.
  static constexpr int kShareOfDeadlines = 3;
  static std::int64_t PresentsClockUs() { return PerformanceMicroseconds(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(MultimediaTimers, PeriodicTimersContract, MultimediaTimersTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(WaitableTimers, PeriodicTimersContract, WaitableTimersTraits);

}  // namespace varnel::tests
