// RealtimeKit over a system bus of the test's own, with a stand-in service
// that checks what the real one checks: its limits read, the calling
// thread raised through it by the Linux scheduling with RLIMIT_RTTIME set
// first, its refusal reported and the next way taken, and no service or no
// bus as no error.

#include "backends/dbus/realtime_kit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/posix/thread_scheduling.h"
#include "tests/support/child_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

using dbus::RealtimeKit;
using platform::TimingThread;

// A system bus with the stand-in on it, or with nothing.
class SystemBus : public PrivateBus {
 public:
  SystemBus() : PrivateBus("DBUS_SYSTEM_BUS_ADDRESS") {}
  bool Offer(const std::vector<std::string>& options = {}) {
    std::vector<std::string> command = {VARNEL_FAKE_REALTIME_KIT};
    command.insert(command.end(), options.begin(), options.end());
    return Start(command);
  }
};

TEST(RealtimeKit, ReadsTheServicesLimitsWhereItRuns) {
  {
    SystemBus bus;
    ASSERT_TRUE(bus.Up()) << "no dbus-daemon (package dbus-daemon)";
    ASSERT_TRUE(bus.Offer()) << "the stand-in did not start (python3-dbus, python3-gi)";
    RealtimeKit kit;
    const auto limits = kit.CurrentLimits();
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->maxRealtimePriority, 20u);
    EXPECT_EQ(limits->minNiceLevel, -15);
    EXPECT_EQ(limits->rtTimeUsecMax, 200000);
  }
  {
    SystemBus bus;
    ASSERT_TRUE(bus.Up());
    EXPECT_FALSE(RealtimeKit().CurrentLimits().has_value()) << "a bus without the service";
  }
  TempDir empty;
  const ScopedEnv gone("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (empty / "gone").string());
  RealtimeKit kit;
  EXPECT_FALSE(kit.CurrentLimits().has_value()) << "no bus";
  std::string failure;
  EXPECT_FALSE(kit.MakeThreadRealtime(static_cast<std::uint64_t>(::gettid()), 10, failure));
  EXPECT_EQ(failure, "no system bus");
}

// In a child without CAP_SYS_NICE, as an ordinary user's program runs: the
// thread raised and put back; its id, what it had, how it was scheduled
// meanwhile and afterwards, RLIMIT_RTTIME afterwards, and the report.
std::vector<std::string> RaiseThroughTheKit() {
  return InChild([] {
    const rlimit none{0, 0};
    // From nice 0, whatever the test runs at (nice 10 under a busy build),
    // so that "after" names the ordinary scheduling.
    if (::setpriority(PRIO_PROCESS, 0, 0) != 0 || ::setrlimit(RLIMIT_RTPRIO, &none) != 0 ||
        ::setrlimit(RLIMIT_NICE, &none) != 0 || !SetSysNice(false)) {
      return std::vector<std::string>{"cannot give up CAP_SYS_NICE"};
    }
    RealtimeKit kit;
    std::vector<std::string> report;
    posix::PosixThreadScheduling scheduling(
        &kit, [&](const std::string& line) { report.push_back(line); });
    const pid_t tid = ::gettid();
    auto raised = scheduling.RaiseCallingThread(TimingThread::Timer);
    std::vector<std::string> out = {"tid " + std::to_string(tid), "had " + raised->Had(),
                                    "during " + posix::SchedulingOfThread(tid)};
    raised.reset();
    rlimit rtTime{};
    ::getrlimit(RLIMIT_RTTIME, &rtTime);
    out.push_back("after " + posix::SchedulingOfThread(tid));
    out.push_back("rttime " + std::to_string(rtTime.rlim_cur) + "/" +
                  std::to_string(rtTime.rlim_max));
    for (const std::string& line : report) out.push_back("report " + line);
    return out;
  });
}

TEST(RealtimeKit, RaisesTheThreadOnTheCallersBehalf) {
  if (::geteuid() != 0) GTEST_SKIP() << "the stand-in applies what it grants: run as root";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // after the thread's id
    std::vector<std::string> calls;  // "TID" for the thread's id
  } cases[] = {
      {"granted",
       {},
       {"had realtime-kit rr 10", "during rr 10", "after normal", "rttime 200000/200000"},
       {"MakeThreadRealtime TID 10 rttime 200000/200000 -> granted"}},
      {"no real time: its nice value",
       {"refusing"},
       {"had realtime-kit nice -15", "during nice -15", "after normal", "rttime 200000/200000",
        "report varnel: the timer thread has no real-time scheduling from RealtimeKit: "
        "org.freedesktop.DBus.Error.AccessDenied: the test refuses",
        "report varnel: the timer thread may not have real-time scheduling (SCHED_FIFO, "
        "RLIMIT_RTPRIO 0): Operation not permitted"},
       {"MakeThreadRealtime TID 10 rttime 200000/200000 -> refused: the test refuses",
        "MakeThreadHighPriority TID -15 -> granted"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SystemBus bus;
    ASSERT_TRUE(bus.Up());
    ASSERT_TRUE(bus.Offer(c.options));
    std::vector<std::string> lines = RaiseThroughTheKit();
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].rfind("tid ", 0), 0u) << lines[0];
    const std::string tid = lines[0].substr(4);
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    std::vector<std::string> calls = c.calls;
    for (std::string& call : calls) call.replace(call.find("TID"), 3, tid);
    EXPECT_EQ(bus.Calls(), calls);
  }
}

}  // namespace
}  // namespace varnel::tests
