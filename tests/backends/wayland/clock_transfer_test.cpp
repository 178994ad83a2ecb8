#include "backends/wayland/clock_transfer.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace varnel::wayland {
namespace {

std::int64_t NowUs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

TEST(ClockTransfer, ATimeOfAnyClockKeepsItsDistanceFromNowOnTheMonotonicOne) {
  // CLOCK_MONOTONIC_RAW (weston's), CLOCK_REALTIME (far from the monotonic
  // clock's count), and the monotonic clock itself, taken as it is.
  for (const clockid_t clock : {CLOCK_MONOTONIC_RAW, CLOCK_REALTIME, CLOCK_MONOTONIC}) {
    SCOPED_TRACE(clock);
    ASSERT_TRUE(ClockReadable(clock));
    const std::int64_t agoUs = 16'667;
    const std::int64_t ours = NowUs(CLOCK_MONOTONIC);
    const std::int64_t moved = OnMonotonicClock(clock, NowUs(clock) - agoUs);
    // Generous: the two reads may be a scheduling slice apart.
    EXPECT_LT(std::llabs(moved - (ours - agoUs)), 20'000) << moved - (ours - agoUs);
  }
  EXPECT_EQ(OnMonotonicClock(CLOCK_MONOTONIC, 123'456'789), 123'456'789);
  EXPECT_FALSE(ClockReadable(-1));
}

}  // namespace
}  // namespace varnel::wayland
