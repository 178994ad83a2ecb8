#pragma once
// Real-time scheduling for the threads that keep a session's time, asked of
// the system while the session plays: on a busy machine an ordinary thread
// waits its turn behind every other, and a frame shown a few milliseconds
// late is a flicker period off by as much.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnel::platform {

// Which of a session's timing threads asks: the systems serve them
// differently (on Windows the timer thread is raised to time-critical
// priority and the presenting thread is handed to the multimedia class
// scheduler).
enum class TimingThread { Timer, Presenter };

// A thread's raised scheduling. Destroying it puts the thread back as it
// was before, from any thread.
class RaisedThread {
 public:
  virtual ~RaisedThread() = default;
  // What the thread was given, as the sessions log names it: "fifo 10",
  // "realtime-kit rr 10", "nice -10", "time-critical", ..., or "normal" when
  // the system gave it nothing.
  virtual std::string Had() const = 0;
};

class ThreadScheduling {
 public:
  virtual ~ThreadScheduling() = default;
  // Asks for real-time scheduling for the calling thread, as far as the
  // system allows it, and never lower than the thread has. A refusal is no
  // error: the thread goes on as it is, and one line on stderr says what was
  // refused and why. Never null.
  virtual std::unique_ptr<RaisedThread> RaiseCallingThread(TimingThread which) = 0;
};

// Where a backend tells of each refusal: one line, "varnel: " and all.
using SchedulingReport = std::function<void(const std::string& line)>;
// The line to `report`, or to stderr where it is empty.
void ReportRefusal(const SchedulingReport& report, const std::string& line);

// A service of the system that raises a thread of this process on its
// behalf, within limits of its own, where the process may not raise it
// itself: RealtimeKit on Linux desktops. Threads are named by the kernel's
// thread ids. Called from one thread at a time.
class RealtimeBroker {
 public:
  struct Limits {
    std::uint32_t maxRealtimePriority = 0;
    std::int32_t minNiceLevel = 0;
    // The most the process's RLIMIT_RTTIME may allow, in microseconds: the
    // service grants nothing to a process whose real-time threads could run
    // longer without sleeping.
    std::int64_t rtTimeUsecMax = 0;
  };

  virtual ~RealtimeBroker() = default;
  // The service's limits; nothing when it does not run or does not answer.
  virtual std::optional<Limits> CurrentLimits() = 0;
  // Real-time scheduling at `priority` for thread `tid`: true when granted,
  // else false with the service's reason in `failure`.
  virtual bool MakeThreadRealtime(std::uint64_t tid, std::uint32_t priority,
                                  std::string& failure) = 0;
  // The nice value `nice` for thread `tid`: as MakeThreadRealtime.
  virtual bool MakeThreadHighPriority(std::uint64_t tid, std::int32_t nice,
                                      std::string& failure) = 0;
};

}  // namespace varnel::platform
