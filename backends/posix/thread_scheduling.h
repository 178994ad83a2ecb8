#pragma once
// Real-time scheduling on Linux. A thread asks, in this order, until one
// is granted:
//   1. RealtimeKit (the broker), where it runs: RLIMIT_RTTIME is first
//      lowered to what the service takes, then MakeThreadRealtime;
//   2. SCHED_FIFO set by the process itself, at a priority within
//      RLIMIT_RTPRIO (any priority with CAP_SYS_NICE);
//   3. RealtimeKit's MakeThreadHighPriority, at the service's lowest nice
//      value;
//   4. the lowest nice value RLIMIT_NICE allows.
// Real time by either way comes before a better nice value by either. Each
// refusal is one line of the report; a RealtimeKit that does not run is no
// refusal. Restoring sets the thread's policy, priority and nice value
// back by its id, from any thread; where the thread now carries
// SCHED_RESET_ON_FORK (RealtimeKit sets it, and so do we), which an
// unprivileged process may not clear, the old policy keeps the flag.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/thread_scheduling.h"

namespace varnel::posix {

// The real-time priority asked for: above every ordinary thread, below the
// audio and interrupt threads that sit higher in the range, and within
// RealtimeKit's default limit (20).
inline constexpr std::uint32_t kRealtimePriority = 10;

class PosixThreadScheduling final : public platform::ThreadScheduling {
 public:
  // `broker`: RealtimeKit, or null where none is to be asked; it must
  // outlive this object. `report`: stderr when empty.
  explicit PosixThreadScheduling(platform::RealtimeBroker* broker = nullptr,
                                 platform::SchedulingReport report = {});

  std::unique_ptr<platform::RaisedThread> RaiseCallingThread(platform::TimingThread which) override;

 private:
  platform::RealtimeBroker* m_broker;
  platform::SchedulingReport m_report;
};

// How thread `tid` is scheduled now, named as RaisedThread::Had names it:
// "fifo 10", "rr 10", "nice -10", "normal" (SCHED_OTHER at nice 0 or
// above), "batch", "idle".
std::string SchedulingOfThread(std::int64_t tid);

}  // namespace varnel::posix
