#pragma once
// What every platform::PeriodicTimers backend promises, on real time, as one
// typed suite: a backend's test describes each kind of timer by traits and
// instantiates the suite once for each, in one file of the test executable:
//
//   struct PosixTimersTraits {
//     using Timers = posix::PosixPeriodicTimers;
//     ...  // the members that PeriodicTimersContract reads below
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(PosixTimers, PeriodicTimersContract, PosixTimersTraits);
//
// One kind to an instantiation, named by its prefix: ctest's names of typed
// cases keep the prefix and the type, not the suite.
//
// What the cases assert holds on a busy machine too: counts and order, with
// bounds that only a broken timer crosses (a late tick makes fewer ticks,
// never more). The benchmarks measure precision.

#include <gtest/gtest.h>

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

#include "platform/periodic_timers.h"

namespace varnel::tests {

namespace timers_contract {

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
inline std::int64_t DeadlinesBy(Clock::time_point start, std::chrono::milliseconds period,
                                Clock::time_point t, Clock::duration ahead) {
  return (t + ahead - start) / period;
}

// The first `count` ticks of a timer of `period` started on `timers`, each
// taken as its callback starts, and where its grid began: when the timer
// was started, or `gridOffset` from then.
struct RecordedTicks {
  Clock::time_point start;
  std::vector<Clock::time_point> ticks;
};
template <typename Timers>
RecordedTicks RecordTicks(Timers& timers, std::chrono::milliseconds period, std::size_t count,
                          Clock::duration gridOffset = Clock::duration::zero()) {
  std::mutex mutex;
  RecordedTicks recorded;
  recorded.ticks.reserve(count);
  const std::int64_t startUs =
      timers.NowUs() + std::chrono::duration_cast<std::chrono::microseconds>(gridOffset).count();
  recorded.start = Clock::time_point(std::chrono::microseconds(startUs));
  const TimerId id =
      timers.StartPeriodicFrom(startUs, static_cast<std::uint32_t>(period.count()), [&] {
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        if (recorded.ticks.size() < count) recorded.ticks.push_back(now);
      });
  EXPECT_NE(id, 0u);
  if (id == 0) return recorded;
  EXPECT_TRUE(WaitFor(
      [&] {
        std::lock_guard lock(mutex);
        return recorded.ticks.size() >= count;
      },
      60s));
  timers.Stop(id);
  std::lock_guard lock(mutex);
  return recorded;
}

// How every backend plans the tick of a deadline when it comes `now` after
// it: keeping the grid, firing late by at most half a period, dropping what
// is later. Each backend's test runs its PlanTick over these.
struct LateTickCase {
  const char* what;
  std::chrono::milliseconds now;  // after the deadline
  bool fire;
  std::chrono::milliseconds next;  // after the deadline
};
inline constexpr std::chrono::milliseconds kLateTickPeriod = 10ms;
inline constexpr LateTickCase kLateTickCases[] = {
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

}  // namespace timers_contract

// Traits: Timers, the kind under test (constructible from nothing and from a
// clock offset in milliseconds); kAhead, how far ahead of its deadline
// a tick may start; kStressRounds, the rounds of each thread of the stress
// case; kSleepShortfall, how much earlier than asked the system may end a
// sleep; kStartsHalfAPeriodApart, whether consecutive starts of an overlong
// callback are checked to be half a period apart (the scheduler's delay
// between the decision and the call must then stay under a millisecond);
// kShareOfDeadlines, N where at least 1/N of a window's deadlines must tick;
// PresentsClockUs(), the clock that NowUs must read.
template <typename Traits>
class PeriodicTimersContract : public ::testing::Test {
 protected:
  using Timers = typename Traits::Timers;
};

TYPED_TEST_SUITE_P(PeriodicTimersContract);

// --- Starting and firing --------------------------------------------------

TYPED_TEST_P(PeriodicTimersContract, RefusesTimersThatCannotTick) {
  typename TestFixture::Timers timers;
  EXPECT_EQ(timers.StartPeriodic(0, [] {}), 0u) << "period 0";
  EXPECT_EQ(timers.StartPeriodic(10, nullptr), 0u) << "no callback";
}

TYPED_TEST_P(PeriodicTimersContract, SeveralTimersFireAtTheirOwnPeriods) {
  using namespace timers_contract;
  const std::chrono::milliseconds periods[] = {10ms, 25ms, 50ms};
  const auto window = 600ms;

  typename TestFixture::Timers timers;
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
    // Never more ticks than deadlines; at least the system's share of those
    // in the window, however busy the machine.
    const auto deadlines = DeadlinesBy(starts[i], periods[i], stopped, TypeParam::kAhead);
    EXPECT_LE(*calls[i], deadlines) << "period " << periods[i].count();
    EXPECT_GE(*calls[i], (window / periods[i]) / TypeParam::kShareOfDeadlines)
        << "period " << periods[i].count();
  }
}

TYPED_TEST_P(PeriodicTimersContract, ManyTicksKeepToTheGrid) {
  // Each tick serves a deadline of its own, none before it has come: after n
  // ticks at least n deadlines have passed, whatever the delays. A timer that
  // bunched missed ticks or ran ahead of its grid would tick more often.
  using namespace timers_contract;
  const auto period = 7ms;
  constexpr std::size_t kTicks = 200;

  typename TestFixture::Timers timers;
  const auto [start, ticks] = RecordTicks(timers, period, kTicks);
  ASSERT_EQ(ticks.size(), kTicks);
  for (std::size_t n = 1; n <= ticks.size(); ++n) {
    ASSERT_GE(DeadlinesBy(start, period, ticks[n - 1], TypeParam::kAhead),
              static_cast<std::int64_t>(n))
        << "tick " << n << " came before its deadline";
    if (n > 1) {
      EXPECT_GT(ticks[n - 1], ticks[n - 2]);
    }
  }
  // Kept up: a timer that slid back a little on every tick (rescheduling from
  // the last one) still would; one that lost most of its ticks would not.
  const auto deadlines = DeadlinesBy(start, period, ticks.back(), TypeParam::kAhead);
  EXPECT_LE(deadlines, static_cast<std::int64_t>(3 * kTicks)) << "lost most ticks";
}

TYPED_TEST_P(PeriodicTimersContract, AGridFromAnotherMomentKeepsItsDeadlines) {
  // A phase's timer follows on the tick that ended the one before: its grid
  // began earlier, or begins later. Either way no tick comes before its
  // deadline on that grid, and deadlines already past when it starts are
  // not served: a timer that counted from the moment it was started, or
  // made up for the past ones, would tick too soon.
  using namespace timers_contract;
  const auto period = 30ms;
  constexpr std::size_t kTicks = 5;
  struct Grid {
    const char* what;
    Clock::duration offset;  // of the grid's start from the moment the timer starts
    std::int64_t skipped;    // deadlines of the grid that lie before that moment
  };
  const Grid grids[] = {{"began 1.6 periods before", -48ms, 1},
                        {"begins 3 periods later", 90ms, 0}};

  typename TestFixture::Timers timers;
  for (const Grid& grid : grids) {
    SCOPED_TRACE(grid.what);
    const auto [start, ticks] = RecordTicks(timers, period, kTicks, grid.offset);
    ASSERT_EQ(ticks.size(), kTicks);
    for (std::size_t n = 1; n <= ticks.size(); ++n) {
      EXPECT_GE(DeadlinesBy(start, period, ticks[n - 1], TypeParam::kAhead),
                static_cast<std::int64_t>(n) + grid.skipped)
          << "tick " << n << " came before its deadline";
    }
  }
}

TYPED_TEST_P(PeriodicTimersContract, OverlongCallbacksDropTicksInsteadOfBunchingThem) {
  // Callbacks that overrun by 0 to 4 periods. Every deadline that passes
  // more than half a period before a callback returns is lost: served in a
  // burst afterwards, the ticks would keep up with the deadlines instead.
  using namespace timers_contract;
  const auto period = 20ms;
  const std::chrono::milliseconds workPerCall[] = {0ms, 75ms, 3ms, 31ms, 0ms, 90ms, 15ms, 0ms};
  constexpr std::size_t kCalls = std::size(workPerCall);

  typename TestFixture::Timers timers;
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
  const Clock::duration ahead = TypeParam::kAhead;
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

  if constexpr (TypeParam::kStartsHalfAPeriodApart) {
    // A tick fires at most half a period after its deadline, never before
    // it: consecutive starts are at least half a period apart (less a little
    // for the moment between the decision and the call).
    for (std::size_t i = 1; i < starts.size(); ++i) {
      EXPECT_GE(starts[i] - starts[i - 1], period / 2 - 1ms)
          << "between calls " << i << " and " << i + 1;
    }
  }
}

TYPED_TEST_P(PeriodicTimersContract, ACallbackMayReplaceItsOwnTimer) {
  // A phase change: the tick kills its timer and starts the next one.
  using namespace timers_contract;
  typename TestFixture::Timers timers;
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

TYPED_TEST_P(PeriodicTimersContract, KillFromAnotherThreadWaitsForTheRunningCallback) {
  using namespace timers_contract;
  typename TestFixture::Timers timers;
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

TYPED_TEST_P(PeriodicTimersContract, ACallbackMayKillItsOwnTimer) {
  using namespace timers_contract;
  typename TestFixture::Timers timers;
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

TYPED_TEST_P(PeriodicTimersContract, KillingUnknownOrKilledIdsLeavesOtherTimersRunning) {
  using namespace timers_contract;
  typename TestFixture::Timers timers;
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

TYPED_TEST_P(PeriodicTimersContract, DestructionStopsEveryTimer) {
  using namespace timers_contract;
  auto calls = std::make_shared<std::atomic<int>>(0);
  {
    typename TestFixture::Timers timers;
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
TYPED_TEST_P(PeriodicTimersContract, StressStartAndKillFromTwoThreads) {
  using namespace timers_contract;
  struct Probe {
    std::atomic<TimerId> id{0};
    std::atomic<bool> killed{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterKill{0};
    bool killsItself = false;
  };
  constexpr int kRoundsPerThread = TypeParam::kStressRounds;

  std::mutex mutex;  // guards the three lists
  std::vector<std::shared_ptr<Probe>> pool;
  std::vector<TimerId> everyId;
  std::vector<std::shared_ptr<Probe>> everyProbe;
  typename TestFixture::Timers timers;  // goes before the probes its callbacks use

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

TYPED_TEST_P(PeriodicTimersContract, ClockWrapsThrough32BitsAndUnsignedDifferencesHold) {
  using namespace timers_contract;
  typename TestFixture::Timers plain;
  // Start the second clock 200 ms short of the wrap.
  const auto offset = static_cast<std::uint32_t>(0u - 200u - plain.NowMs());
  typename TestFixture::Timers shifted(offset);

  const std::uint32_t plainBefore = plain.NowMs();
  const std::uint32_t before = shifted.NowMs();
  std::this_thread::sleep_for(300ms);
  const std::uint32_t after = shifted.NowMs();
  const std::uint32_t plainAfter = plain.NowMs();

  EXPECT_GE(before, 0xFFFFFFFFu - 1000u) << "starts just short of the wrap";
  EXPECT_LT(after, before) << "went through zero";
  const std::uint32_t elapsed = after - before;
  EXPECT_GE(elapsed, 300u - static_cast<std::uint32_t>(TypeParam::kSleepShortfall.count()));
  // The same clock read inside the plain clock's readings.
  EXPECT_LE(elapsed, plainAfter - plainBefore);
}

TYPED_TEST_P(PeriodicTimersContract, MicrosecondsAreThePresentsClock) {
  typename TestFixture::Timers timers;
  const std::int64_t before = TypeParam::PresentsClockUs();
  const std::int64_t now = timers.NowUs();
  const std::int64_t after = TypeParam::PresentsClockUs();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

REGISTER_TYPED_TEST_SUITE_P(
    PeriodicTimersContract, RefusesTimersThatCannotTick, SeveralTimersFireAtTheirOwnPeriods,
    ManyTicksKeepToTheGrid, AGridFromAnotherMomentKeepsItsDeadlines,
    OverlongCallbacksDropTicksInsteadOfBunchingThem, ACallbackMayReplaceItsOwnTimer,
    KillFromAnotherThreadWaitsForTheRunningCallback, ACallbackMayKillItsOwnTimer,
    KillingUnknownOrKilledIdsLeavesOtherTimersRunning, DestructionStopsEveryTimer,
    StressStartAndKillFromTwoThreads, ClockWrapsThrough32BitsAndUnsignedDifferencesHold,
    MicrosecondsAreThePresentsClock);

}  // namespace varnel::tests
