// The POSIX periodic timers: the schedule of one timer here, and on real
// time the cases every backend's timers are held to.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "backends/posix/periodic_timers.h"
#include "tests/support/periodic_timers_contract.h"

namespace varnel::tests {

using posix::PlanTick;
using posix::PosixPeriodicTimers;
using posix::TickPlan;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- The schedule of one timer -------------------------------------------

TEST(TickPlanTest, KeepsTheGridAndDropsTicksThatAreTooLate) {
  const Clock::time_point deadline{1h};
  for (const auto& c : timers_contract::kLateTickCases) {
    const TickPlan plan = PlanTick(deadline, timers_contract::kLateTickPeriod, deadline + c.now);
    EXPECT_EQ(plan.fire, c.fire) << c.what;
    EXPECT_EQ(plan.next - deadline, c.next) << c.what;
  }
}

}  // namespace

// --- What every backend promises -------------------------------------------

struct PosixTimersTraits {
  using Timers = PosixPeriodicTimers;
  static constexpr std::chrono::milliseconds kAhead{0};
  static constexpr int kStressRounds = 400;
  static constexpr std::chrono::milliseconds kSleepShortfall{0};
  static constexpr bool kStartsHalfAPeriodApart = true;
  // Of the deadlines in a window, at least this share ticks (1/N).
  static constexpr int kShareOfDeadlines = 2;
  static std::int64_t PresentsClockUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(PosixTimers, PeriodicTimersContract, PosixTimersTraits);

}  // namespace varnel::tests
