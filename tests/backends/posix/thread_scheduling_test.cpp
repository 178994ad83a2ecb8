// The scheduling of a session's timing threads on Linux, in child processes
// that set their limits first and may give up CAP_SYS_NICE: real time where the
// limits allow it, a better nice value where they allow only that, each
// refusal reported, RealtimeKit (a double here) asked first, and the
// thread's scheduling exactly as before once the raise is undone.

#include "backends/posix/thread_scheduling.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace varnel::tests {
namespace {

using platform::RealtimeBroker;
using platform::TimingThread;
using posix::PosixThreadScheduling;
using posix::SchedulingOfThread;

std::string RtTimeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_RTTIME, &limit);
  const auto text = [](rlim_t value) {
    return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value);
  };
  return text(limit.rlim_cur) + "/" + text(limit.rlim_max);
}

// RealtimeKit as the test wants it: its limits, whether it grants, and each
// call written down with the thread (by the caller's own id: "self") and
// the process's RLIMIT_RTTIME at that moment. A grant applies the
// scheduling as the privileged service would.
class FakeBroker final : public RealtimeBroker {
 public:
  // `privileged`: whether the process keeps CAP_SYS_NICE.
  FakeBroker(std::vector<std::string>& out, bool privileged)
      : m_out(out), m_privileged(privileged) {}

  std::optional<Limits> CurrentLimits() override { return limits; }
  bool MakeThreadRealtime(std::uint64_t tid, std::uint32_t priority,
                          std::string& failure) override {
    m_out.push_back("broker realtime " + Thread(tid) + " " + std::to_string(priority) + " rttime " +
                    RtTimeLimit());
    if (!grantsRealtime) return Refuse(failure);
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    SetSysNice(true);
    ::sched_setscheduler(static_cast<pid_t>(tid), SCHED_RR | SCHED_RESET_ON_FORK, &param);
    SetSysNice(m_privileged);
    return true;
  }
  bool MakeThreadHighPriority(std::uint64_t tid, std::int32_t nice, std::string& failure) override {
    m_out.push_back("broker nice " + Thread(tid) + " " + std::to_string(nice));
    if (!grantsNice) return Refuse(failure);
    SetSysNice(true);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    SetSysNice(m_privileged);
    return true;
  }

  std::optional<Limits> limits;
  bool grantsRealtime = false;
  bool grantsNice = false;

 private:
  static std::string Thread(std::uint64_t tid) {
    return tid == static_cast<std::uint64_t>(::gettid()) ? "self" : std::to_string(tid);
  }
  static bool Refuse(std::string& failure) {
    failure = "refused by the test";
    return false;
  }
  std::vector<std::string>& m_out;
  bool m_privileged;
};

struct ChildSetup {
  std::optional<rlim_t> rtprio = std::nullopt;  // RLIMIT_RTPRIO, set while still root
  std::optional<rlim_t> nice = std::nullopt;    // RLIMIT_NICE
  int startNice = 0;
  int startFifo = 0;          // a SCHED_FIFO priority the thread starts with; 0: none
  bool unprivileged = false;  // without CAP_SYS_NICE once the rest is set
  std::optional<RealtimeBroker::Limits> broker = std::nullopt;  // a RealtimeKit that runs
  bool brokerGrantsRealtime = false;
  bool brokerGrantsNice = false;
};

constexpr char kCannotSetLimits[] = "cannot set the limits";

// In a child: the thread raised and put back; what it had, how it was
// scheduled meanwhile and afterwards, then the broker's calls and the
// report's lines.
std::vector<std::string> RaiseInChild(const ChildSetup& setup) {
  return InChild([&] {
    std::vector<std::string> out;
    const auto limit = [](int resource, rlim_t value) {
      const rlimit both{value, value};
      return ::setrlimit(resource, &both) == 0;
    };
    // Raising a hard limit takes CAP_SYS_RESOURCE, which a container's root
    // may not have.
    if ((setup.rtprio && !limit(RLIMIT_RTPRIO, *setup.rtprio)) ||
        (setup.nice && !limit(RLIMIT_NICE, *setup.nice))) {
      return std::vector<std::string>{kCannotSetLimits};
    }
    if (::setpriority(PRIO_PROCESS, 0, setup.startNice) != 0) {
      return std::vector<std::string>{"no start nice value"};
    }
    if (setup.startFifo > 0) {
      sched_param param{};
      param.sched_priority = setup.startFifo;
      if (::sched_setscheduler(0, SCHED_FIFO, &param) != 0)
        return std::vector<std::string>{"no fifo"};
    }
    if (setup.unprivileged && !SetSysNice(false)) {
      return std::vector<std::string>{"cannot give up CAP_SYS_NICE"};
    }
    std::vector<std::string> calls;
    FakeBroker broker(calls, !setup.unprivileged);
    broker.limits = setup.broker;
    broker.grantsRealtime = setup.brokerGrantsRealtime;
    broker.grantsNice = setup.brokerGrantsNice;
    std::vector<std::string> report;
    PosixThreadScheduling scheduling(setup.broker ? &broker : nullptr,
                                     [&](const std::string& line) { report.push_back(line); });
    auto raised = scheduling.RaiseCallingThread(TimingThread::Timer);
    out.push_back("had " + raised->Had());
    out.push_back("during " + SchedulingOfThread(::gettid()));
    raised.reset();
    out.push_back("after " + SchedulingOfThread(::gettid()));
    out.insert(out.end(), calls.begin(), calls.end());
    for (const std::string& line : report) out.push_back("report " + line);
    return out;
  });
}

constexpr char kFifoRefused[] =
    "report varnel: the timer thread may not have real-time scheduling (SCHED_FIFO, "
    "RLIMIT_RTPRIO 0): Operation not permitted";

TEST(PosixThreadScheduling, TakesWhatTheLimitsAllowAndPutsTheThreadBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "sets limits and gives up CAP_SYS_NICE: run as root";
  const RealtimeBroker::Limits kit{20, -15, 200000};
  const struct {
    const char* name;
    ChildSetup setup;
    std::vector<std::string> lines;
  } cases[] = {
      {"root: real time at once", {}, {"had fifo 10", "during fifo 10", "after normal"}},
      {"RLIMIT_RTPRIO 5 bounds the priority",
       {.rtprio = 5, .nice = 0, .unprivileged = true},
       {"had fifo 5", "during fifo 5", "after normal"}},
      {"no real time: the lowest nice value RLIMIT_NICE allows",
       {.rtprio = 0, .nice = 25, .startNice = 3, .unprivileged = true},
       {"had nice -5", "during nice -5", "after nice 3", kFifoRefused}},
      {"nothing allowed",
       {.rtprio = 0, .nice = 0, .unprivileged = true},
       {"had normal", "during normal", "after normal", kFifoRefused,
        "report varnel: the timer thread may not have a higher priority (RLIMIT_NICE 0 allows "
        "no nice value below 0)"}},
      {"a thread with more keeps it",
       {.startFifo = 50},
       {"had fifo 50", "during fifo 50", "after fifo 50"}},
      {"RealtimeKit first, within its limits, RLIMIT_RTTIME lowered for it",
       {.broker = RealtimeBroker::Limits{5, -15, 150000}, .brokerGrantsRealtime = true},
       {"had realtime-kit rr 5", "during rr 5", "after normal",
        "broker realtime self 5 rttime 150000/150000"}},
      {"as an ordinary user, RealtimeKit's real time goes back with its flag kept",
       {.rtprio = 0, .nice = 0, .unprivileged = true, .broker = kit, .brokerGrantsRealtime = true},
       {"had realtime-kit rr 10", "during rr 10", "after normal",
        "broker realtime self 10 rttime 200000/200000"}},
      {"RealtimeKit refuses: real time by ourselves before its nice value",
       {.broker = kit},
       {"had fifo 10", "during fifo 10", "after normal",
        "broker realtime self 10 rttime 200000/200000",
        "report varnel: the timer thread has no real-time scheduling from RealtimeKit: refused "
        "by the test"}},
      {"RealtimeKit's nice value where no real time is allowed",
       {.rtprio = 0,
        .nice = 0,
        .startNice = 3,
        .unprivileged = true,
        .broker = kit,
        .brokerGrantsNice = true},
       {"had realtime-kit nice -15", "during nice -15", "after nice 3",
        "broker realtime self 10 rttime 200000/200000", "broker nice self -15",
        "report varnel: the timer thread has no real-time scheduling from RealtimeKit: refused "
        "by the test",
        kFifoRefused}},
      {"RealtimeKit refuses everything: the nice value RLIMIT_NICE allows",
       {.rtprio = 0, .nice = 30, .unprivileged = true, .broker = kit},
       {"had nice -10", "during nice -10", "after normal",
        "broker realtime self 10 rttime 200000/200000", "broker nice self -15",
        "report varnel: the timer thread has no real-time scheduling from RealtimeKit: refused "
        "by the test",
        kFifoRefused,
        "report varnel: the timer thread has no higher priority from RealtimeKit: refused by the "
        "test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = RaiseInChild(c.setup);
    if (lines == std::vector<std::string>{kCannotSetLimits}) {
      std::printf("not tried: %s (no CAP_SYS_RESOURCE to raise the limits)\n", c.name);
      continue;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// The presenting thread is asked for the same way, and named in the report.
TEST(PosixThreadScheduling, TheReportNamesTheThread) {
  if (::geteuid() != 0) GTEST_SKIP() << "gives up CAP_SYS_NICE: run as root";
  const std::vector<std::string> lines = InChild([] {
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_RTPRIO, &none) != 0 || ::setrlimit(RLIMIT_NICE, &none) != 0 ||
        !SetSysNice(false)) {
      return std::vector<std::string>{"cannot give up CAP_SYS_NICE"};
    }
    std::vector<std::string> report;
    PosixThreadScheduling scheduling(nullptr,
                                     [&](const std::string& line) { report.push_back(line); });
    scheduling.RaiseCallingThread(TimingThread::Presenter);
    return report;
  });
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("varnel: the presenting thread may not have ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace varnel::tests
