// The Windows periodic timers on real time, under Wine: the cases of the
// POSIX timers' test, run against both kinds. What they assert holds on a
// busy machine too: counts and order, with bounds that only a broken timer
// crosses (a late tick makes fewer ticks, never more). The benchmark
// measures precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "backends/win32/periodic_timers.h"

namespace varnel::tests {

using namespace varnel::win32;
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TimerId = platform::PeriodicTimers::TimerId;

// Polls until `done` holds or `timeout` has passed; true when it holds.
template <typename Predicate>
bool WaitFor(Predicate done, Clock::duration timeout = 10s) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Deadlines of a timer started at `start` that have come by `t`, counting one
// that is at most `ahead` away (a tick may serve its deadline that early).
std::int64_t DeadlinesBy(Clock::time_point start, std::chrono::milliseconds period,
                         Clock::time_point t, Clock::duration ahead) {
  return (t + ahead - start) / period;
}

// --- The schedule of one timer -------------------------------------------

TEST(TickPlanTest, KeepsTheGridAndDropsTicksThatAreTooLate) {
  struct Case {
    const char* what;
    std::chrono::milliseconds now;  // after the deadline
    std::chrono::milliseconds earliness;
    bool fire;
    std::chrono::milliseconds next;  // after the deadline
  };
  const auto period = 10ms;
  const Case cases[] = {
      {"not due yet", -1ms, 0ms, false, 0ms},
      {"on time", 0ms, 0ms, true, 10ms},
      {"a little late", 3ms, 0ms, true, 10ms},
      {"half a period late", 5ms, 0ms, true, 10ms},
      {"more than half a period late", 6ms, 0ms, false, 10ms},
      {"two periods missed, the third just late", 25ms, 0ms, true, 30ms},
      {"two periods missed, the third too late", 27ms, 0ms, false, 30ms},
      {"exactly on a later tick", 40ms, 0ms, true, 50ms},
      {"after a long suspension", 10'000'001ms, 0ms, true, 10'000'010ms},
      {"early, within the earliness", -2ms, 2ms, true, 10ms},
      {"earlier than the earliness", -3ms, 2ms, false, 0ms},
      {"a catch-up tick just after one served", -9ms, 2ms, false, 0ms},
      {"the next deadline's tick a little early", 8ms, 2ms, true, 20ms},
      {"too late, though within the earliness of the next", 7ms, 2ms, false, 10ms},
  };
  const Clock::time_point deadline{1h};
  for (const Case& c : cases) {
    const TickPlan plan = PlanTick(deadline, period, deadline + c.now, c.earliness);
    EXPECT_EQ(plan.fire, c.fire) << c.what;
    EXPECT_EQ(plan.next - deadline, c.next) << c.what;
  }
}

// --- Both kinds of timer ----------------------------------------------------

template <typename Timers>
class WindowsTimersTest : public ::testing::Test {
 protected:
  // How far ahead of its deadline a tick of this kind may start, with the
  // millisecond the multimedia timer's grid may start before ours.
  static Clock::duration Ahead() {
    if constexpr (std::is_same_v<Timers, MultimediaTimers>) return 3ms;
    return 0ms;
  }
};

struct TimerNames {
  template <typename T>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<T, MultimediaTimers>) return "Multimedia";
    return "Waitable";
  }
};

using TimerKinds = ::testing::Types<MultimediaTimers, WaitableTimers>;
TYPED_TEST_SUITE(WindowsTimersTest, TimerKinds, TimerNames);

// --- Starting and firing --------------------------------------------------

TYPED_TEST(WindowsTimersTest, RefusesTimersThatCannotTick) {
  TypeParam timers;
  EXPECT_EQ(timers.StartPeriodic(0, [] {}), 0u) << "period 0";
  EXPECT_EQ(timers.StartPeriodic(10, nullptr), 0u) << "no callback";
}

TYPED_TEST(WindowsTimersTest, SeveralTimersFireAtTheirOwnPeriods) {
  const std::chrono::milliseconds periods[] = {10ms, 25ms, 50ms};
  const auto window = 600ms;

  TypeParam timers;
  std::vector<std::unique_ptr<std::atomic<int>>> calls;
  std::vector<TimerId> ids;
  std::vector<Clock::time_point> starts;
  for (const auto period : periods) {
    calls.push_back(std::make_unique<std::atomic<int>>(0));
    std::atomic<int>* count = calls.back().get();
    starts.push_back(Clock::now());
    ids.push_back(
        timers.StartPeriodic(static_cast<std::uint32_t>(period.count()), [count] { ++*count; }));
  }
  std::this_thread::sleep_for(window);
  for (const TimerId id : ids) timers.Stop(id);
  const auto stopped = Clock::now();

  std::set<TimerId> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  EXPECT_EQ(distinct.count(0), 0u);
  for (std::size_t i = 0; i < std::size(periods); ++i) {
    // Never more ticks than deadlines; at least a third of those in the
    // window, however busy the machine.
    const auto deadlines = DeadlinesBy(starts[i], periods[i], stopped, TestFixture::Ahead());
    EXPECT_LE(*calls[i], deadlines) << "period " << periods[i].count();
    EXPECT_GE(*calls[i], (window / periods[i]) / 3) << "period " << periods[i].count();
  }
}

TYPED_TEST(WindowsTimersTest, ManyTicksKeepToTheGrid) {
  // Each tick serves a deadline of its own, none before it has come: after n
  // ticks at least n deadlines have passed, whatever the delays. A timer that
  // bunched missed ticks or ran ahead of its grid would tick more often.
  const auto period = 7ms;
  constexpr std::size_t kTicks = 200;

  TypeParam timers;
  std::mutex mutex;
  std::vector<Clock::time_point> ticks;
  ticks.reserve(kTicks);
  const auto start = Clock::now();
  const TimerId id = timers.StartPeriodic(static_cast<std::uint32_t>(period.count()), [&] {
    const auto now = Clock::now();
    std::lock_guard lock(mutex);
    if (ticks.size() < kTicks) ticks.push_back(now);
  });
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor(
      [&] {
        std::lock_guard lock(mutex);
        return ticks.size() >= kTicks;
      },
      60s));
  timers.Stop(id);

  std::lock_guard lock(mutex);
  for (std::size_t n = 1; n <= ticks.size(); ++n) {
    ASSERT_GE(DeadlinesBy(start, period, ticks[n - 1], TestFixture::Ahead()),
              static_cast<std::int64_t>(n))
        << "tick " << n << " came before its deadline";
    if (n > 1) {
      EXPECT_GT(ticks[n - 1], ticks[n - 2]);
    }
  }
  // Kept up: a timer that slid back a little on every tick (rescheduling from
  // the last one) still would; one that lost most of its ticks would not.
  const auto deadlines = DeadlinesBy(start, period, ticks.back(), TestFixture::Ahead());
  EXPECT_LE(deadlines, static_cast<std::int64_t>(3 * kTicks)) << "lost most ticks";
}

TYPED_TEST(WindowsTimersTest, OverlongCallbacksDropTicksInsteadOfBunchingThem) {
  // Callbacks that overrun by 0 to 4 periods. Every deadline that passes
  // more than half a period before a callback returns is lost: served in a
  // burst afterwards, the ticks would keep up with the deadlines instead.
  const auto period = 20ms;
  const std::chrono::milliseconds workPerCall[] = {0ms, 75ms, 3ms, 31ms, 0ms, 90ms, 15ms, 0ms};
  constexpr std::size_t kCalls = std::size(workPerCall);

  TypeParam timers;
  std::mutex mutex;
  std::vector<Clock::time_point> starts;
  std::vector<Clock::duration> took;
  const auto start = Clock::now();
  const TimerId id = timers.StartPeriodic(static_cast<std::uint32_t>(period.count()), [&] {
    const auto begin = Clock::now();
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex);
      starts.push_back(begin);
      n = starts.size();
    }
    if (n <= kCalls) std::this_thread::sleep_for(workPerCall[n - 1]);
    std::lock_guard lock(mutex);
    took.push_back(Clock::now() - begin);
  });
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(mutex);
    return took.size() >= kCalls + 1;
  }));
  timers.Stop(id);

  std::lock_guard lock(mutex);
  const auto ahead = TestFixture::Ahead();
  std::int64_t lost = 0;  // deadlines no tick can have served, before the current call
  for (std::size_t n = 1; n <= kCalls + 1; ++n) {
    EXPECT_GE(DeadlinesBy(start, period, starts[n - 1], ahead), static_cast<std::int64_t>(n) + lost)
        << "call " << n;
    // Deadlines in (start + ahead, end - period / 2) of this call cannot be
    // served: the callback runs, and after it they are too late.
    const auto blind = took[n - 1] - period / 2 - ahead;
    if (blind > 0ms) lost += (blind + period - 1ns) / period - 1;
  }
  EXPECT_GE(lost, 5) << "the work above must lose ticks, or the case proves nothing";
}

TYPED_TEST(WindowsTimersTest, ACallbackMayReplaceItsOwnTimer) {
  // A phase change: the tick kills its timer and starts the next one.
  TypeParam timers;
  std::atomic<TimerId> first{0};
  std::atomic<int> firstCalls{0};
  std::atomic<int> secondCalls{0};
  std::atomic<TimerId> second{0};
  const TimerId id = timers.StartPeriodic(5, [&] {
    ++firstCalls;
    TimerId self = 0;
    while ((self = first.load()) == 0) std::this_thread::yield();
    timers.Stop(self);
    second = timers.StartPeriodic(7, [&] { ++secondCalls; });
  });
  first = id;
  ASSERT_TRUE(WaitFor([&] { return secondCalls >= 3; }));
  timers.Stop(second);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, id);
}

// --- Killing --------------------------------------------------------------

TYPED_TEST(WindowsTimersTest, KillFromAnotherThreadWaitsForTheRunningCallback) {
  TypeParam timers;
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> returned{false};
  const TimerId id = timers.StartPeriodic(5, [&] {
    if (calls.fetch_add(1) != 0) return;
    inside = true;
    std::this_thread::sleep_for(100ms);
    returned = true;
  });
  ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
  timers.Stop(id);
  EXPECT_TRUE(returned);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 1);
}

TYPED_TEST(WindowsTimersTest, ACallbackMayKillItsOwnTimer) {
  TypeParam timers;
  std::atomic<TimerId> idBox{0};
  std::atomic<int> calls{0};
  std::atomic<bool> killed{false};
  const TimerId id = timers.StartPeriodic(5, [&] {
    if (++calls != 3) return;
    TimerId self = 0;
    while ((self = idBox.load()) == 0) std::this_thread::yield();
    timers.Stop(self);  // must not wait for itself
    killed = true;
  });
  idBox = id;
  ASSERT_TRUE(WaitFor([&] { return killed.load(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 3);
  timers.Stop(id);  // already killed: nothing happens
}

TYPED_TEST(WindowsTimersTest, KillingUnknownOrKilledIdsLeavesOtherTimersRunning) {
  TypeParam timers;
  std::atomic<int> calls{0};
  const TimerId running = timers.StartPeriodic(2, [&] { ++calls; });
  const TimerId killed = timers.StartPeriodic(2, [] {});
  timers.Stop(killed);
  for (const TimerId stray : {TimerId{0}, killed, killed, TimerId{running + 1000}}) {
    timers.Stop(stray);
  }
  const int before = calls;
  EXPECT_TRUE(WaitFor([&] { return calls >= before + 3; }));
  timers.Stop(running);
}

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

TYPED_TEST(WindowsTimersTest, DestructionStopsEveryTimer) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  {
    TypeParam timers;
    for (const std::uint32_t period : {1u, 2u, 3u}) {
      timers.StartPeriodic(period, [calls] { ++*calls; });
    }
    ASSERT_TRUE(WaitFor([&] { return *calls >= 5; }));
  }
  const int afterDestruction = *calls;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(*calls, afterDestruction);
}

// Two threads start timers and kill them, their own and each other's, some
// twice, while some timers kill themselves. No callback may start after a
// Stop of its timer has returned.
TYPED_TEST(WindowsTimersTest, StressStartAndKillFromTwoThreads) {
  struct Probe {
    std::atomic<TimerId> id{0};
    std::atomic<bool> killed{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterKill{0};
    bool killsItself = false;
  };
  constexpr int kRoundsPerThread = 200;

  std::mutex mutex;  // guards the three lists
  std::vector<std::shared_ptr<Probe>> pool;
  std::vector<TimerId> everyId;
  std::vector<std::shared_ptr<Probe>> everyProbe;
  TypeParam timers;  // goes before the probes its callbacks use

  const auto kill = [&](const std::shared_ptr<Probe>& probe) {
    timers.Stop(probe->id);
    probe->killed = true;
  };
  const auto worker = [&](unsigned seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < kRoundsPerThread; ++round) {
      auto probe = std::make_shared<Probe>();
      probe->killsItself = random() % 4 == 0;
      const auto period = static_cast<std::uint32_t>(1 + random() % 3);
      const TimerId id = timers.StartPeriodic(period, [&timers, raw = probe.get()] {
        ++raw->calls;
        if (raw->killed) ++raw->callsAfterKill;
        // Some time inside the callback, for kills to land in.
        std::this_thread::sleep_for(100us);
        if (raw->killed) ++raw->callsAfterKill;
        if (raw->killsItself && raw->calls == 2) {
          const TimerId self = raw->id;
          if (self != 0) timers.Stop(self);
        }
      });
      probe->id = id;
      std::shared_ptr<Probe> victim;
      {
        std::lock_guard lock(mutex);
        everyId.push_back(id);
        everyProbe.push_back(probe);
        pool.push_back(std::move(probe));
        if (pool.size() > 6) {
          const std::size_t pick = random() % pool.size();
          victim = pool[pick];
          pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
        }
      }
      if (victim) {
        kill(victim);
        if (random() % 3 == 0) kill(victim);
      }
      if (random() % 2 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
  };
  std::thread a(worker, 1u);
  std::thread b(worker, 2u);
  a.join();
  b.join();
  for (const auto& probe : pool) kill(probe);
  std::this_thread::sleep_for(20ms);

  std::set<TimerId> distinct(everyId.begin(), everyId.end());
  EXPECT_EQ(distinct.size(), everyId.size());
  EXPECT_EQ(distinct.count(0), 0u);
  int calls = 0;
  int late = 0;
  for (const auto& probe : everyProbe) {
    calls += probe->calls;
    late += probe->callsAfterKill;
  }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(late, 0);
}

// --- The clocks -----------------------------------------------------------

TYPED_TEST(WindowsTimersTest, ClockWrapsThrough32BitsAndUnsignedDifferencesHold) {
  TypeParam plain;
  // Start the second clock 200 ms short of the wrap.
  const auto offset = static_cast<std::uint32_t>(0u - 200u - plain.NowMs());
  TypeParam shifted(offset);

  const std::uint32_t plainBefore = plain.NowMs();
  const std::uint32_t before = shifted.NowMs();
  std::this_thread::sleep_for(300ms);
  const std::uint32_t after = shifted.NowMs();
  const std::uint32_t plainAfter = plain.NowMs();

  EXPECT_GE(before, 0xFFFFFFFFu - 1000u) << "starts just short of the wrap";
  EXPECT_LT(after, before) << "went through zero";
  const std::uint32_t elapsed = after - before;
  // Two readings of whole milliseconds, around a sleep that Windows may end
  // a little early.
  EXPECT_GE(elapsed, 295u);
  // The same clock read inside the plain clock's readings.
  EXPECT_LE(elapsed, plainAfter - plainBefore);
}

TYPED_TEST(WindowsTimersTest, MicrosecondsAreThePresentsClock) {
  TypeParam timers;
  const std::int64_t before = PerformanceMicroseconds();
  const std::int64_t now = timers.NowUs();
  const std::int64_t after = PerformanceMicroseconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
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
}  // namespace varnel::tests
