// The POSIX periodic timers on real time. Bounds on counts and times are
// loose on purpose: these tests prove behaviour, the benchmark measures
// precision.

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
#include <thread>
#include <vector>

#include "backends/posix/periodic_timers.h"

namespace varnel::tests {

using platform::PeriodicTimers;
using posix::PlanTick;
using posix::PosixPeriodicTimers;
using posix::TickPlan;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TimerId = PeriodicTimers::TimerId;

// Polls until `done` holds or `timeout` has passed; true when it holds.
template <typename Predicate>
bool WaitFor(Predicate done, Clock::duration timeout = 5s) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// --- The schedule of one timer -------------------------------------------

TEST(TickPlanTest, KeepsTheGridAndDropsTicksThatAreTooLate) {
  struct Case {
    const char* what;
    std::chrono::milliseconds now;  // after the deadline
    bool fire;
    std::chrono::milliseconds next;  // after the deadline
  };
  const auto period = 10ms;
  const Case cases[] = {
      {"not due yet", -1ms, false, 0ms},
      {"on time", 0ms, true, 10ms},
      {"a little late", 3ms, true, 10ms},
      {"half a period late", 5ms, true, 10ms},
      {"more than half a period late", 6ms, false, 10ms},
      {"two periods missed, the third just late", 25ms, true, 30ms},
      {"two periods missed, the third too late", 27ms, false, 30ms},
      {"exactly on a later tick", 40ms, true, 50ms},
      {"after a long suspension", 10'000'001ms, true, 10'000'010ms},
  };
  const Clock::time_point deadline{1h};
  for (const Case& c : cases) {
    const TickPlan plan = PlanTick(deadline, period, deadline + c.now);
    EXPECT_EQ(plan.fire, c.fire) << c.what;
    EXPECT_EQ(plan.next - deadline, c.next) << c.what;
  }
}

// --- Starting and firing --------------------------------------------------

TEST(PosixTimersTest, RefusesTimersThatCannotTick) {
  PosixPeriodicTimers timers;
  EXPECT_EQ(timers.StartPeriodic(0, [] {}), 0u) << "period 0";
  EXPECT_EQ(timers.StartPeriodic(10, nullptr), 0u) << "no callback";
}

TEST(PosixTimersTest, SeveralTimersFireAtTheirOwnPeriods) {
  struct Case {
    std::uint32_t periodMs;
    int atLeast;  // over the window below
    int atMost;
  };
  const Case cases[] = {{10, 10, 30}, {25, 4, 12}, {50, 2, 6}};
  const auto window = 200ms;

  PosixPeriodicTimers timers;
  std::vector<std::unique_ptr<std::atomic<int>>> calls;
  std::vector<TimerId> ids;
  for (const Case& c : cases) {
    calls.push_back(std::make_unique<std::atomic<int>>(0));
    std::atomic<int>* count = calls.back().get();
    ids.push_back(timers.StartPeriodic(c.periodMs, [count] { ++*count; }));
  }
  std::this_thread::sleep_for(window);
  for (const TimerId id : ids) timers.Stop(id);

  std::set<TimerId> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  EXPECT_EQ(distinct.count(0), 0u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_GE(*calls[i], cases[i].atLeast) << "period " << cases[i].periodMs;
    EXPECT_LE(*calls[i], cases[i].atMost) << "period " << cases[i].periodMs;
  }
}

TEST(PosixTimersTest, OverlongCallbacksDropTicksInsteadOfBunchingThem) {
  // Callbacks that overrun by 0 to 4 periods; with the missed ticks served
  // in a burst some starts would follow each other at once.
  const std::uint32_t periodMs = 20;
  const std::chrono::milliseconds workPerCall[] = {0ms, 75ms, 3ms, 31ms, 0ms, 90ms, 15ms, 0ms};
  constexpr std::size_t kCalls = std::size(workPerCall);

  PosixPeriodicTimers timers;
  std::mutex mutex;
  std::vector<Clock::time_point> starts;
  const TimerId id = timers.StartPeriodic(periodMs, [&] {
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex);
      starts.push_back(Clock::now());
      n = starts.size();
    }
    if (n <= kCalls) std::this_thread::sleep_for(workPerCall[n - 1]);
  });
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(mutex);
    return starts.size() >= kCalls + 1;
  }));
  timers.Stop(id);

  // A tick fires at most half a period after its deadline, never before it:
  // consecutive starts are at least half a period apart (less a little for
  // the moment between the decision and the call).
  std::lock_guard lock(mutex);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], std::chrono::milliseconds(periodMs / 2) - 1ms)
        << "between calls " << i << " and " << i + 1;
  }
}

TEST(PosixTimersTest, ACallbackMayReplaceItsOwnTimer) {
  // A phase change: the tick kills its timer and starts the next one.
  PosixPeriodicTimers timers;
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

TEST(PosixTimersTest, KillFromAnotherThreadWaitsForTheRunningCallback) {
  PosixPeriodicTimers timers;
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

TEST(PosixTimersTest, ACallbackMayKillItsOwnTimer) {
  PosixPeriodicTimers timers;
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

TEST(PosixTimersTest, KillingUnknownOrKilledIdsLeavesOtherTimersRunning) {
  PosixPeriodicTimers timers;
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

TEST(PosixTimersTest, DestructionStopsEveryTimer) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  {
    PosixPeriodicTimers timers;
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
// Stop of its timer has returned. Run it under ThreadSanitizer too.
TEST(PosixTimersTest, StressStartAndKillFromTwoThreads) {
  struct Probe {
    std::atomic<TimerId> id{0};
    std::atomic<bool> killed{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterKill{0};
    bool killsItself = false;
  };
  constexpr int kRoundsPerThread = 400;

  std::mutex mutex;  // guards the three lists
  std::vector<std::shared_ptr<Probe>> pool;
  std::vector<TimerId> everyId;
  std::vector<std::shared_ptr<Probe>> everyProbe;
  PosixPeriodicTimers timers;  // goes before the probes its callbacks use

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

// --- The clock ------------------------------------------------------------

TEST(PosixTimersTest, ClockWrapsThrough32BitsAndUnsignedDifferencesHold) {
  PosixPeriodicTimers plain;
  // Start the second clock 200 ms short of the wrap.
  const auto offset = static_cast<std::uint32_t>(0u - 200u - plain.NowMs());
  PosixPeriodicTimers shifted(offset);

  const std::uint32_t plainBefore = plain.NowMs();
  const std::uint32_t before = shifted.NowMs();
  std::this_thread::sleep_for(300ms);
  const std::uint32_t after = shifted.NowMs();
  const std::uint32_t plainAfter = plain.NowMs();

  EXPECT_GE(before, 0xFFFFFFFFu - 1000u) << "starts just short of the wrap";
  EXPECT_LT(after, before) << "went through zero";
  const std::uint32_t elapsed = after - before;
  EXPECT_GE(elapsed, 300u);
  // The same clock read inside the plain clock's readings.
  EXPECT_LE(elapsed, plainAfter - plainBefore);
}

}  // namespace
}  // namespace varnel::tests