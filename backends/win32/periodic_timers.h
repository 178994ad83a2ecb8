#pragma once
// Periodic timers for the flicker display on Windows, two ways: the
// multimedia timer (timeSetEvent with timeBeginPeriod(1)), and a thread
// waiting on a high-resolution waitable timer at absolute deadlines.
// bench/timer_bench measures both; the program takes MultimediaTimers
// unless that measures worse (see the README).

#include <chrono>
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

// Microseconds of the clock that ticks are measured and presents stamped on:
// QueryPerformanceCounter, which is what MinGW's steady_clock reads.
inline std::int64_t PerformanceMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace varnel::win32
