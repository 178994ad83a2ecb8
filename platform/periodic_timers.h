#pragma once
// Periodic timers that drive the flicker display, and the millisecond clock
// that measures its phases. Callbacks run on a timer thread of their own, not
// on the thread that started the timer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace varnel::platform {

class PeriodicTimers {
 public:
  using TimerId = std::uint32_t;

  virtual ~PeriodicTimers() = default;

  // Starts a periodic timer on a grid that began at `startUs` (NowUs's
  // clock, in the past or ahead): `callback` runs on the timer thread at
  // startUs + k * periodMs for each k >= 1 whose deadline lies ahead when
  // the timer is started, 1 ms resolution or better, without drift. So a
  // phase's ticks can keep to one schedule however long it took to start
  // them. Ticks that cannot be served in time (an overlong callback, a late
  // wake-up) are dropped, never bunched up. Returns an id other than 0, or 0
  // when no timer was started (period 0, empty callback, no thread).
  virtual TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                                    std::function<void()> callback) = 0;

  // A grid that begins now.
  TimerId StartPeriodic(std::uint32_t periodMs, std::function<void()> callback) {
    return StartPeriodicFrom(NowUs(), periodMs, std::move(callback));
  }

  // Stops a timer: once it returns no further callback of it starts and,
  // unless called from the timer thread, one in progress has returned. A
  // callback may kill its own timer. Unknown or killed ids are ignored.
  virtual void Stop(TimerId id) = 0;

  // Milliseconds of a monotonic clock, 32 bits, wrapping through zero about
  // every 49.7 days: take differences in unsigned 32-bit arithmetic.
  virtual std::uint32_t NowMs() = 0;

  // Microseconds of the steady clock that presents are stamped on; unlike
  // NowMs neither offset nor wrapped.
  virtual std::int64_t NowUs() = 0;
};

// What a timer does with a wake-up at `now` when its next deadline not yet
// served is `deadline`: the drop rule above, the same on every system.
struct TickPlan {
  bool fire;                                   // run the callback now
  std::chrono::steady_clock::time_point next;  // the next deadline to serve
};

// Keeps the grid deadline + k * period. A wake-up up to `earliness` before a
// deadline serves that deadline (for a timer that counts on a coarser clock
// of its own and may come that much ahead); one earlier than that is an extra
// wake-up and is dropped. A tick at most half a period late fires late;
// later ones are dropped with any whole periods that went by, so consecutive
// callbacks start at least half a period less `earliness` apart.
TickPlan PlanTick(std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds period,
                  std::chrono::steady_clock::time_point now,
                  std::chrono::nanoseconds earliness = std::chrono::nanoseconds::zero());

// The first deadline start + k * period (k >= 1) after `now`: where a timer
// started at `now` on the grid that began at `start` ticks first.
std::chrono::steady_clock::time_point FirstDeadline(std::chrono::steady_clock::time_point start,
                                                    std::chrono::nanoseconds period,
                                                    std::chrono::steady_clock::time_point now);

// A time of NowUs's clock as a point of the steady clock it reads.
inline std::chrono::steady_clock::time_point SteadyPoint(std::int64_t us) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::microseconds(us)));
}

}  // namespace varnel::platform
