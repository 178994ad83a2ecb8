#pragma once
// Periodic timers on POSIX: one timer thread serves every timer, sleeping
// to absolute deadlines on CLOCK_MONOTONIC.
//
// The thread starts with the first StartPeriodic and is joined by the
// destructor. It runs at the process's ordinary priority: a session raises
// it from one of its ticks while it plays.
// Callbacks run one at a time; a long callback delays the others.
//
// A callback may start and kill timers, its own included, but must not destroy
// the PosixPeriodicTimers object. Stop from another thread waits for a
// callback of that timer in progress, so a callback must not wait for the
// thread that kills its timer. A callback that throws ends the program.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/periodic_timers.h"

namespace varnel::posix {

// The platform's drop rule, which the timer thread follows.
using platform::PlanTick;
using platform::TickPlan;

class PosixPeriodicTimers final : public platform::PeriodicTimers {
 public:
  // `clockOffsetMs` is added to NowMs, so that tests can start the
  // clock just short of its wrap.
  explicit PosixPeriodicTimers(std::uint32_t clockOffsetMs = 0);
  ~PosixPeriodicTimers() override;
  PosixPeriodicTimers(const PosixPeriodicTimers&) = delete;
  PosixPeriodicTimers& operator=(const PosixPeriodicTimers&) = delete;

  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override;
  void Stop(TimerId id) override;
  std::uint32_t NowMs() override;
  std::int64_t NowUs() override;

 private:
  struct Timer {
    std::chrono::nanoseconds period;
    std::chrono::steady_clock::time_point deadline;
    // Shared with the timer thread, which keeps it alive while it runs even
    // when the timer is killed meanwhile.
    std::shared_ptr<const std::function<void()>> callback;
  };

  void Run();
  TimerId NewId();

  const std::uint32_t m_clockOffsetMs;
  std::mutex m_mutex;
  std::condition_variable m_wake;          // timers changed, or stop
  std::condition_variable m_callbackDone;  // the running callback returned
  std::map<TimerId, Timer> m_timers;
  TimerId m_lastId = 0;
  TimerId m_runningId = 0;  // timer whose callback runs now, 0 for none
  bool m_stop = false;
  std::thread m_thread;
  std::thread::id m_threadId;
};

}  // namespace varnel::posix
