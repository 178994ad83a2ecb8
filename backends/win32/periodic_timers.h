#pragma once
// Periodic timers for the flicker display on Windows, two ways: the
// multimedia timer (timeSetEvent with timeBeginPeriod(1)), and a thread
// waiting on a high-resolution waitable timer for each deadline.
// bench/timer_bench measures both; the program takes MultimediaTimers
// unless that measures worse (see the README).
//
// Both keep the contract of platform::PeriodicTimers on the clock that
// presents are stamped on (PerformanceMicroseconds, below): ticks on the grid
// start + k * period, late ones dropped as PlanTick says.
//
// A callback may start and kill timers, its own included, but must not
// destroy the object that runs it. Stop from another thread waits for a
// callback of that timer in progress, so a callback must not wait for the
// thread that kills its timer. A callback that throws ends the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/periodic_timers.h"

namespace varnel::win32 {

// The platform's drop rule. The multimedia timer counts whole milliseconds
// of a clock of its own, so it may come a little ahead of the performance
// counter (its `earliness`), and serves missed ticks in a burst of extra
// wake-ups after a delay, which the rule drops.
using platform::PlanTick;
using platform::TickPlan;

// The multimedia timer: timeBeginPeriod(1) from the first timer to the
// object's end, one timeSetEvent(TIME_PERIODIC | TIME_KILL_SYNCHRONOUS) per
// timer, callbacks on the system's multimedia-timer thread. The system's
// periodic timer counts whole periods from the millisecond it is set in; a
// grid it would not be in step with set now (a phase that follows on the
// tick that ended the one before) is reached by a one-shot timer at its
// first deadline, which sets the periodic one then; where that tick comes
// too late to be in step, the grid goes on from the system's. For periods
// of 20 ms and longer (the flicker's) the system's ticks are set to come
// 2 ms ahead of our deadlines, and a callback starts at its deadline on the
// performance counter, never before, the rest spent reading the counter:
// the system's own ticks come up to a millisecond or so off theirs. The
// system serves missed ticks in a burst after a delay; the ticks of that
// burst are dropped here. NowMs is timeGetTime.
class MultimediaTimers final : public platform::PeriodicTimers {
 public:
  // `clockOffsetMs` is added to NowMs, so that tests can start the clock just
  // short of its wrap.
  explicit MultimediaTimers(std::uint32_t clockOffsetMs = 0);
  ~MultimediaTimers() override;
  MultimediaTimers(const MultimediaTimers&) = delete;
  MultimediaTimers& operator=(const MultimediaTimers&) = delete;

  // 0 also for periods the multimedia timer does not take (above 65535 ms
  // under Wine, above timeGetDevCaps' wPeriodMax on Windows).
  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override;
  void Stop(TimerId id) override;
  std::uint32_t NowMs() override;
  std::int64_t NowUs() override;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// One thread of ours serves every timer, waiting on a waitable timer made
// with CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 and later, and
// Wine) or, where the system refuses that flag, on a plain one with
// timeBeginPeriod(1) for the object's life. Each wait is set for the time
// from now to the next deadline, both read on the performance counter: the
// deadlines stay on the grid, and the system time that absolute due times
// follow (adjusted by time synchronisation) plays no part. The thread starts
// with the first StartPeriodic, runs at THREAD_PRIORITY_TIME_CRITICAL and is
// joined by the destructor; callbacks run one at a time, so a long callback
// delays the others. NowMs is the performance counter's milliseconds, as
// precise without timeBeginPeriod.
class WaitableTimers final : public platform::PeriodicTimers {
 public:
  // `clockOffsetMs` as for MultimediaTimers.
  explicit WaitableTimers(std::uint32_t clockOffsetMs = 0);
  ~WaitableTimers() override;
  WaitableTimers(const WaitableTimers&) = delete;
  WaitableTimers& operator=(const WaitableTimers&) = delete;

  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override;
  void Stop(TimerId id) override;
  std::uint32_t NowMs() override;
  std::int64_t NowUs() override;

  // Whether the system took CREATE_WAITABLE_TIMER_HIGH_RESOLUTION.
  bool HighResolution() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// Microseconds of the clock that ticks are measured and presents stamped on:
// QueryPerformanceCounter, which is what MinGW's steady_clock reads.
inline std::int64_t PerformanceMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace varnel::win32
