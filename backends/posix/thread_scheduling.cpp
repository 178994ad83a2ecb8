/*
 * Raises the scheduling of the calling thread and puts it back later. The thread's state is read
 * first, then Request tries real-time scheduling from the broker, real-time by the process's own
 * rights, a better nice value from the broker and one by its own rights, stopping at the first
 * success and reporting refusals on the way. The state from before goes into a PosixRaisedThread,
 * whose destructor restores it. The kernel is read again after a change, so the text handed out
 * tells what the thread really has.
 */
#include "backends/posix/thread_scheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace varnel::posix {

namespace {

using platform::RaisedThread;
using platform::RealtimeBroker;
using platform::TimingThread;

// The nice values the kernel knows.
constexpr int kLowestNice = -20;
constexpr int kHighestNice = 19;

struct Scheduling {
  int policy = SCHED_OTHER;  // with SCHED_RESET_ON_FORK where the thread has it
  int priority = 0;
  int nice = 0;
};

// Gives nothing when any of the three queries fails, for instance because the thread has ended, so
// callers never act on a half-filled state.
std::optional<Scheduling> Read(pid_t tid) {
  Scheduling now;
  now.policy = ::sched_getscheduler(tid);
  sched_param param{};
  if (now.policy < 0 || ::sched_getparam(tid, &param) != 0) return std::nullopt;
  now.priority = param.sched_priority;
  // -1 is a nice value too: only errno tells a failure.
  errno = 0;
  now.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) return std::nullopt;
  return now;
}

// The kernel reports reset-on-fork as a bit within the policy, so it is masked off before
// comparing.
bool IsRealtime(int policy) {
  const int plain = policy & ~SCHED_RESET_ON_FORK;
  return plain == SCHED_FIFO || plain == SCHED_RR;
}

std::string Named(const Scheduling& s) {
  switch (s.policy & ~SCHED_RESET_ON_FORK) {
    case SCHED_FIFO: return "fifo " + std::to_string(s.priority);
    case SCHED_RR: return "rr " + std::to_string(s.priority);
    case SCHED_BATCH: return "batch";
    case SCHED_IDLE: return "idle";
    default: return s.nice == 0 ? "normal" : "nice " + std::to_string(s.nice);
  }
}

std::string ThreadName(TimingThread which) {
  return which == TimingThread::Timer ? "the timer thread" : "the presenting thread";
}

std::string ErrnoText(int error) { return std::strerror(error); }

// A limit that cannot be read counts as 0, which grants nothing.
rlim_t SoftLimit(int resource) {
  rlimit limit{};
  return ::getrlimit(resource, &limit) == 0 ? limit.rlim_cur : 0;
}

// RealtimeKit grants nothing to a process whose real-time threads may run
// longer than `most` microseconds without sleeping: both limits at most that.
bool LimitRealtimeRunning(std::int64_t most, std::string& failure) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) {
    failure = ErrnoText(errno);
    return false;
  }
  // At least 1, since a negative value would turn into a huge unsigned limit.
  const auto bound = static_cast<rlim_t>(std::max<std::int64_t>(most, 1));
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= bound &&
      limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= bound) {
    return true;
  }
  // Limits are only ever lowered: with a bound of 200000, hard 300000 and soft 100000 become
  // 200000 and 100000. The change covers the whole process and stays after the thread is restored,
  // as an unprivileged process cannot raise its hard limit again.
  const rlim_t hard = limit.rlim_max == RLIM_INFINITY ? bound : std::min(limit.rlim_max, bound);
  limit.rlim_max = hard;
  limit.rlim_cur = limit.rlim_cur == RLIM_INFINITY ? hard : std::min(limit.rlim_cur, hard);
  if (::setrlimit(RLIMIT_RTTIME, &limit) != 0) {
    failure = "RLIMIT_RTTIME cannot be set: " + ErrnoText(errno);
    return false;
  }
  return true;
}

// Holds the thread by its id rather than assuming the current one, so the destructor may run on
// another thread.
class PosixRaisedThread final : public RaisedThread {
 public:
  PosixRaisedThread(pid_t tid, std::optional<Scheduling> before, std::string had)
      : m_tid(tid), m_before(before), m_had(std::move(had)) {}
  ~PosixRaisedThread() override { Restore(); }
  PosixRaisedThread(const PosixRaisedThread&) = delete;
  PosixRaisedThread& operator=(const PosixRaisedThread&) = delete;

  std::string Had() const override { return m_had; }

 private:
  void Restore() const {
    if (!m_before) return;
    const std::optional<Scheduling> now = Read(m_tid);
    if (!now) return;  // the thread is gone
    const Scheduling& before = *m_before;
    // Policy and nice value are compared separately, so only what differs from the earlier state
    // is set.
    if (now->policy != before.policy || now->priority != before.priority) {
      sched_param param{};
      param.sched_priority = before.priority;
      // Clearing reset-on-fork needs privilege. When the kernel refuses, the second try keeps the
      // flag and still brings back the old policy and priority.
      if (::sched_setscheduler(m_tid, before.policy, &param) != 0 &&
          (now->policy & SCHED_RESET_ON_FORK) != 0) {
        ::sched_setscheduler(m_tid, before.policy | SCHED_RESET_ON_FORK, &param);
      }
    }
    // A higher nice value is always allowed.
    if (now->nice != before.nice) {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid), before.nice);
    }
  }

  pid_t m_tid;
  std::optional<Scheduling> m_before;  // nothing: not known, left alone
  std::string m_had;
};

// The steps of the request for one thread; each refusal goes to `report`.
class Request {
 public:
  // `report` is kept by reference and must outlive the request.
  Request(pid_t tid, TimingThread which, RealtimeBroker* broker,
          const platform::SchedulingReport& report)
      : m_tid(tid), m_name(ThreadName(which)), m_broker(broker), m_report(report) {}

  // What the thread had once the first step that could gave it something.
  std::string Run(const Scheduling& before) {
    // A thread that is already real-time at this priority or above is left as it is; going on
    // could lower it.
    if (IsRealtime(before.policy) && before.priority >= static_cast<int>(kRealtimePriority)) {
      return Named(before);
    }
    std::optional<RealtimeBroker::Limits> limits;
    if (m_broker) limits = m_broker->CurrentLimits();
    // The limits are asked for once and serve both broker steps; without a broker, or without an
    // answer from it, both are skipped.
    if (limits && BrokerRealtime(*limits)) return "realtime-kit " + Now();
    if (OwnRealtime()) return Now();
    if (limits && BrokerNice(*limits, before.nice)) return "realtime-kit " + Now();
    OwnNice(before.nice);
    return Now();
  }

 private:
  std::string Now() const {
    const std::optional<Scheduling> now = Read(m_tid);
    return now ? Named(*now) : "normal";
  }

  void Refused(const std::string& what) const {
    platform::ReportRefusal(m_report, "varnel: " + m_name + " " + what);
  }

  bool BrokerRealtime(const RealtimeBroker::Limits& limits) {
    // The broker's maximum caps the request; a result of 0 is refused here without asking it.
    const std::uint32_t priority = std::min(kRealtimePriority, limits.maxRealtimePriority);
    std::string failure;
    if (priority == 0) {
      failure = "it allows no real-time priority";
    } else if (LimitRealtimeRunning(limits.rtTimeUsecMax, failure) &&
               m_broker->MakeThreadRealtime(static_cast<std::uint64_t>(m_tid), priority, failure)) {
      return true;
    }
    Refused("has no real-time scheduling from RealtimeKit: " + failure);
    return false;
  }

  bool OwnRealtime() {
    sched_param param{};
    param.sched_priority = static_cast<int>(kRealtimePriority);
    const int policy = SCHED_FIFO | SCHED_RESET_ON_FORK;
    if (::sched_setscheduler(m_tid, policy, &param) == 0) return true;
    int error = errno;
    // Without CAP_SYS_NICE the limit bounds the priority.
    const rlim_t limit = SoftLimit(RLIMIT_RTPRIO);
    // A second try at the highest priority the limit allows: with a limit of 5, and
    // kRealtimePriority above that, it asks for 5. A limit of 0 leaves nothing to try.
    if (error == EPERM && limit > 0 && limit < kRealtimePriority) {
      param.sched_priority = static_cast<int>(limit);
      if (::sched_setscheduler(m_tid, policy, &param) == 0) return true;
      error = errno;
    }
    Refused("may not have real-time scheduling (SCHED_FIFO, RLIMIT_RTPRIO " +
            std::to_string(limit) + "): " + ErrnoText(error));
    return false;
  }

  bool BrokerNice(const RealtimeBroker::Limits& limits, int current) {
    // Lower nice means higher priority, so a minimum of -15 helps a thread at 0 but not one
    // already at -15. That case is no refusal and goes unreported.
    if (limits.minNiceLevel >= current) return false;
    std::string failure;
    if (m_broker->MakeThreadHighPriority(static_cast<std::uint64_t>(m_tid), limits.minNiceLevel,
                                         failure)) {
      return true;
    }
    Refused("has no higher priority from RealtimeKit: " + failure);
    return false;
  }

  void OwnNice(int current) {
    // RLIMIT_NICE n allows nice values down to 20 - n.
    const rlim_t limit = SoftLimit(RLIMIT_NICE);
    // A limit of 30 gives -10, 40 or more gives -20, and 0 gives 20, clamped to 19. Taking the
    // minimum with 40 before the cast keeps RLIM_INFINITY from overflowing int.
    const int lowest =
        std::clamp(20 - static_cast<int>(std::min<rlim_t>(limit, 40)), kLowestNice, kHighestNice);
    if (lowest >= current) {
      Refused("may not have a higher priority (RLIMIT_NICE " + std::to_string(limit) +
              " allows no nice value below " + std::to_string(current) + ")");
      return;
    }
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid), lowest) != 0) {
      Refused("may not have nice value " + std::to_string(lowest) + ": " + ErrnoText(errno));
    }
  }

  pid_t m_tid;
  std::string m_name;
  RealtimeBroker* m_broker;
  const platform::SchedulingReport& m_report;
};

}  // namespace

PosixThreadScheduling::PosixThreadScheduling(RealtimeBroker* broker,
                                             platform::SchedulingReport report)
    : m_broker(broker), m_report(std::move(report)) {}

std::unique_ptr<RaisedThread> PosixThreadScheduling::RaiseCallingThread(TimingThread which) {
  const pid_t tid = ::gettid();
  const std::optional<Scheduling> before = Read(tid);
  // With the earlier state unknown nothing is raised, because it could not be put back.
  if (!before) return std::make_unique<PosixRaisedThread>(tid, std::nullopt, "normal");
  std::string had = Request(tid, which, m_broker, m_report).Run(*before);
  return std::make_unique<PosixRaisedThread>(tid, before, std::move(had));
}

// A thread that cannot be read is also called "normal", so that answer does not prove it exists.
std::string SchedulingOfThread(std::int64_t tid) {
  const std::optional<Scheduling> now = Read(static_cast<pid_t>(tid));
  return now ? Named(*now) : "normal";
}

}  // namespace varnel::posix
