// The timer double that other tests drive sessions with: it must keep the
// same schedule as the real timers, only on a clock the test moves.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/support/manual_timers.h"

namespace varnel::tests {
namespace {

using TimerId = ManualTimers::TimerId;
using Tick = std::pair<TimerId, std::uint32_t>;  // id, clock reading

// Turns the recorded ticks into pairs, because ManualTimers::Tick has no operator== and EXPECT_EQ
// needs one to compare whole vectors.
std::vector<Tick> TicksOf(const ManualTimers& timers) {
  std::vector<Tick> ticks;
  for (const auto& tick : timers.Ticks()) ticks.emplace_back(tick.id, tick.atMs);
  return ticks;
}

TEST(ManualTimersTest, AdvanceFiresDueTicksInOrderAtTheirDeadlines) {
  ManualTimers timers(1000);
  std::vector<std::uint32_t> seenByCallback;
  const TimerId a = timers.StartPeriodic(3, [&] { seenByCallback.push_back(timers.NowMs()); });
  const TimerId b = timers.StartPeriodic(5, [&] { seenByCallback.push_back(timers.NowMs()); });
  EXPECT_EQ(timers.NowMs(), 1000u);

  timers.Advance(15);

  // Both timers are due at 1015 (5 * 3 and 3 * 5 ms after 1000); the one started first has the
  // lower id and is served first.
  const std::vector<Tick> expected = {{a, 1003}, {b, 1005}, {a, 1006}, {a, 1009},
                                      {b, 1010}, {a, 1012}, {a, 1015}, {b, 1015}};
  EXPECT_EQ(TicksOf(timers), expected);
  EXPECT_EQ(seenByCallback,
            (std::vector<std::uint32_t>{1003, 1005, 1006, 1009, 1010, 1012, 1015, 1015}));
  EXPECT_EQ(timers.NowMs(), 1015u);
  // Two more milliseconds end at 1017, one short of the next deadline at 1018, so the clock moves
  // but the tick count must not.
  timers.Advance(2);
  EXPECT_EQ(timers.Ticks().size(), expected.size());
  EXPECT_EQ(timers.NowMs(), 1017u);
  EXPECT_EQ(timers.NextTickOf(a), 1018u);
}

TEST(ManualTimersTest, AGridFromAnotherMomentTicksOnItsDeadlinesStillAhead) {
  // As the real timers: start + k * period, only the deadlines after the
  // moment the timer is started; the grid may have begun before or after.
  const struct {
    const char* what;
    std::int64_t startMs;  // on NowUs's clock, relative to now
    std::vector<std::uint32_t> ticks;
  } cases[] = {
      {"now", 0, {1010, 1020, 1030}},
      {"a little before", -4, {1006, 1016, 1026}},
      {"a period before: that deadline is now, not ahead", -10, {1010, 1020, 1030}},
      {"periods before", -27, {1003, 1013, 1023}},
      {"after", 5, {1015, 1025}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ManualTimers timers(1000);
    timers.Elapse(100);
    timers.SetTime(1000);
    const TimerId id = timers.StartPeriodicFrom(timers.NowUs() + c.startMs * 1000, 10, [] {});
    EXPECT_EQ(timers.Sets().back().gridMs, static_cast<std::uint32_t>(1000 + c.startMs));
    timers.Advance(30);
    std::vector<std::uint32_t> ticks;
    for (const auto& tick : TicksOf(timers)) ticks.push_back(tick.second);
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_TRUE(timers.IsRunning(id));
  }
}

TEST(ManualTimersTest, ClockAndTicksWrapThroughZero) {
  ManualTimers timers(0xFFFFFFF0u);
  const TimerId id = timers.StartPeriodic(10, [] {});
  const std::uint32_t start = timers.NowMs();
  timers.Advance(32);
  EXPECT_EQ(timers.NowMs(), 0x10u);
  // Unsigned subtraction still gives the elapsed time across the wrap: 0x10 - 0xFFFFFFF0 is 32
  // modulo 2^32.
  EXPECT_EQ(static_cast<std::uint32_t>(timers.NowMs() - start), 32u);
  // The second deadline is 0xFFFFFFF0 + 20 = 0x100000004, which the 32-bit clock reads as 4.
  const std::vector<Tick> expected = {{id, 0xFFFFFFFAu}, {id, 0x4u}, {id, 0xEu}};
  EXPECT_EQ(TicksOf(timers), expected);
}

TEST(ManualTimersTest, SetTimeRelabelsTheClockWithoutMovingDeadlines) {
  ManualTimers timers;
  const TimerId id = timers.StartPeriodic(10, [] {});
  timers.Advance(4);
  timers.SetTime(500);
  EXPECT_TRUE(timers.Ticks().empty());
  // 4 of the 10 ms have passed, so the tick is still 6 ms ahead: 500 + 6 = 506.
  EXPECT_EQ(timers.NextTickOf(id), 506u);
  timers.Advance(6);
  EXPECT_EQ(TicksOf(timers), (std::vector<Tick>{{id, 506}}));
}

TEST(ManualTimersTest, TicksOverdueAfterElapseFireLateOrAreDropped) {
  // The first callback spends `spentMs` of a 10 ms period; the real timer
  // fires a tick at most half a period late and drops later ones.
  struct Case {
    std::uint32_t spentMs;
    std::vector<std::uint32_t> ticks;  // within 50 ms of the start
  };
  const Case cases[] = {
      {0, {10, 20, 30, 40, 50}},
      {14, {10, 24, 30, 40, 50}},  // 20 is 4 ms late: fires late
      {25, {10, 35, 40, 50}},      // 20 missed, 30 is 5 ms late: fires late
      {27, {10, 40, 50}},          // 30 is 7 ms late: dropped
  };
  for (const Case& c : cases) {
    ManualTimers timers;
    bool first = true;
    timers.StartPeriodic(10, [&] {
      // Only the first tick spends time. Its next deadline, 20, was already set before the
      // callback ran, so the Elapse makes that tick overdue.
      if (first) timers.Elapse(c.spentMs);
      first = false;
    });
    // With 25 ms spent the clock stands at 35 and the deadline at 20. One whole period is skipped,
    // which leaves the tick of 30, 5 ms late; 5 * 2 <= 10 still holds, so it fires at 35 and the
    // next is due at 40.
    timers.Advance(50);
    std::vector<std::uint32_t> at;
    for (const auto& tick : timers.Ticks()) at.push_back(tick.atMs);
    EXPECT_EQ(at, c.ticks) << "spent " << c.spentMs;
  }
}

TEST(ManualTimersTest, ACallbackMayKillItsTimerAndStartTheNext) {
  // A phase change inside a tick: the next timer's ticks come in the same Advance.
  ManualTimers timers;
  TimerId first = 0;
  TimerId second = 0;
  first = timers.StartPeriodic(100, [&] {
    // The callback reads `first` by reference, and it is assigned before Advance can run the
    // callback. Stop erases the timer while its callback runs; the shared pointer held by
    // RunCallback keeps the captures valid for the next line.
    timers.Stop(first);
    second = timers.StartPeriodic(30, [] {});
  });
  timers.Advance(200);

  ASSERT_NE(second, 0u);
  EXPECT_FALSE(timers.IsRunning(first));
  EXPECT_TRUE(timers.IsRunning(second));
  EXPECT_EQ(timers.RunningCount(), 1u);
  EXPECT_EQ(timers.PeriodOf(second), 30u);
  // The second timer starts at 100, the clock reading inside the callback, so its ticks count from
  // there: 100 + 30 = 130.
  const std::vector<Tick> expected = {{first, 100}, {second, 130}, {second, 160}, {second, 190}};
  EXPECT_EQ(TicksOf(timers), expected);
  ASSERT_EQ(timers.Kills().size(), 1u);
  EXPECT_EQ(timers.Kills()[0].id, first);
  EXPECT_TRUE(timers.Kills()[0].wasRunning);
  EXPECT_EQ(timers.Kills()[0].atMs, 100u);
  EXPECT_EQ(timers.Sets().back().atMs, 100u);
}

TEST(ManualTimersTest, RecordsStartsAndKillsAlsoRefusedAndStrayOnes) {
  ManualTimers timers(7);
  EXPECT_EQ(timers.StartPeriodic(0, [] {}), 0u);
  timers.RefuseStart(true);
  EXPECT_EQ(timers.StartPeriodic(166, [] {}), 0u);
  timers.RefuseStart(false);
  const TimerId id = timers.StartPeriodic(166, [] {});
  EXPECT_NE(id, 0u);
  timers.Stop(id);
  timers.Stop(id);
  timers.Stop(0);

  // The size is asserted, not just expected, because the indexing below would run past the end of
  // a shorter vector.
  ASSERT_EQ(timers.Sets().size(), 3u);
  EXPECT_EQ(timers.Sets()[0].id, 0u);
  EXPECT_EQ(timers.Sets()[1].id, 0u);
  EXPECT_EQ(timers.Sets()[1].periodMs, 166u);
  EXPECT_EQ(timers.Sets()[2].id, id);
  EXPECT_EQ(timers.Sets()[2].atMs, 7u);
  ASSERT_EQ(timers.Kills().size(), 3u);
  EXPECT_TRUE(timers.Kills()[0].wasRunning);
  EXPECT_FALSE(timers.Kills()[1].wasRunning);
  EXPECT_FALSE(timers.Kills()[2].wasRunning);
  EXPECT_EQ(timers.RunningCount(), 0u);
  EXPECT_EQ(timers.PeriodOf(id), 0u);
}

TEST(ManualTimersTest, FireAndAdvanceToNextTick) {
  ManualTimers timers;
  int calls = 0;
  EXPECT_FALSE(timers.AdvanceToNextTick()) << "no timer";
  const TimerId id = timers.StartPeriodic(40, [&] { ++calls; });
  // An unknown id returns false before anything is recorded, so this call adds no entry to the
  // ticks checked at the end.
  EXPECT_FALSE(timers.Fire(id + 1));

  EXPECT_TRUE(timers.Fire(id));  // now, outside the schedule
  EXPECT_EQ(timers.NowMs(), 0u);
  EXPECT_EQ(timers.NextTickOf(id), 40u);
  EXPECT_TRUE(timers.AdvanceToNextTick());
  EXPECT_EQ(timers.NowMs(), 40u);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(TicksOf(timers), (std::vector<Tick>{{id, 0}, {id, 40}}));
}

// The inner Advance throws before it changes any state, and the callback catches the exception
// itself; uncaught, it would leave through the outer Advance.
TEST(ManualTimersTest, FiringFromInsideACallbackIsAnError) {
  ManualTimers timers;
  bool threw = false;
  timers.StartPeriodic(10, [&] {
    try {
      timers.Advance(10);
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  timers.Advance(10);
  EXPECT_TRUE(threw);
  // The outer call cleared the firing mark when it returned, so this one is accepted. Two ticks in
  // total show that the refused inner calls fired none.
  timers.Advance(10);  // usable afterwards
  EXPECT_EQ(timers.Ticks().size(), 2u);
}

}  // namespace
}  // namespace varnel::tests