#pragma once
// Periodic timers for the flicker display on Windows, two ways: the
// multimedia timer (timeSetEvent with timeBeginPeriod(1)), and a thread
// waiting on a high-resolution waitable timer at absolute deadlines.
// bench/timer_bench measures both; the program takes MultimediaTimers
// unless that measures worse (see the README).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/periodic_timers.h"

namespace varnel::win32 {

class MultimediaTimers final : public platform::PeriodicTimers {
 public:
  MultimediaTimers();
  ~MultimediaTimers() override;
  MultimediaTimers(const MultimediaTimers&) = delete;
  MultimediaTimers& operator=(const MultimediaTimers&) = delete;

  TimerId StartPeriodic(std::uint32_t periodMs, std::function<void()> callback) override;
  void Stop(TimerId id) override;
  std::uint32_t NowMs() override;
  std::int64_t NowUs() override;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

class WaitableTimers final : public platform::PeriodicTimers {
 public:
  WaitableTimers();
  ~WaitableTimers() override;
  WaitableTimers(const WaitableTimers&) = delete;
  WaitableTimers& operator=(const WaitableTimers&) = delete;

  TimerId StartPeriodic(std::uint32_t periodMs, std::function<void()> callback) override;
  void Stop(TimerId id) override;
  std::uint32_t NowMs() override;
  std::int64_t NowUs() override;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// Microseconds of QueryPerformanceCounter: the clock presents are stamped on.
std::int64_t PerformanceMicroseconds();

}  // namespace varnel::win32
