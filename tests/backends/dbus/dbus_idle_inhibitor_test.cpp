/*
 * Runs DBusIdleInhibitor against a private bus on which fake desktop services log each call they
 * get together with the answer they gave. The tests call Inhibit and Release, then compare the
 * whole log, so a missing, repeated or misordered call shows up as a difference. The last test
 * takes the bus away and watches a process-wide fork counter instead.
 */
#include "backends/dbus/dbus_idle_inhibitor.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/private_bus.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

using dbus::DBusIdleInhibitor;

constexpr char kApplication[] = "Информационная терапия";
constexpr char kReason[] = "Идёт сеанс терапии";

// Every fork of the process, libdbus's launcher of a bus included
// (posix_spawn, which the tests use, does not count).
std::atomic<int> g_forks{0};
void CountFork() { ++g_forks; }
// Registered during static initialisation, before any test runs. The handler is the "prepare" one,
// which runs in the parent just before each fork, so the count rises in this process and not in
// the child.
const bool g_countingForks = [] { return pthread_atfork(CountFork, nullptr, nullptr) == 0; }();

// The fake desktop services that the case names, on `bus`.
bool Offer(PrivateBus& bus, const std::vector<std::string>& services) {
  // The program comes first and the service names become its arguments; with an empty list it
  // still starts, offering none of them.
  std::vector<std::string> command = {VARNEL_FAKE_IDLE_SERVICES};
  command.insert(command.end(), services.begin(), services.end());
  return bus.Start(command);
}

TEST(DBusIdleInhibitor, AsksEveryServicePresentAndReleasesWhatItGot) {
  const std::string screenSaverInhibit =
      std::string("ScreenSaver.Inhibit ") + kApplication + "|" + kReason;
  const std::string gnomeInhibit =
      std::string("SessionManager.Inhibit ") + kApplication + "|0|" + kReason + "|8";
  const std::string portalInhibit = std::string("Portal.Inhibit |8|") + kReason;
  const std::string request = "/org/freedesktop/portal/desktop/request/fake/t1";
  // An empty `releases` also means that nobody agreed, which is what Held() is checked against
  // below.
  const struct {
    std::vector<std::string> services;
    std::vector<std::string> afterInhibit;
    std::vector<std::string> releases;
  } cases[] = {
      {{}, {}, {}},
      {{"screensaver"}, {screenSaverInhibit + " -> 1001"}, {"ScreenSaver.UnInhibit 1001"}},
      {{"gnome"}, {gnomeInhibit + " -> 2001"}, {"SessionManager.Uninhibit 2001"}},
      {{"portal"}, {portalInhibit + " -> " + request}, {"Request.Close " + request}},
      {{"screensaver", "gnome", "portal"},
       {screenSaverInhibit + " -> 1001", gnomeInhibit + " -> 2001",
        portalInhibit + " -> " + request},
       {"ScreenSaver.UnInhibit 1001", "SessionManager.Uninhibit 2001", "Request.Close " + request}},
      // One that refuses is not released; the others still are.
      {{"screensaver-refusing", "gnome"},
       {screenSaverInhibit + " -> refused", gnomeInhibit + " -> 2001"},
       {"SessionManager.Uninhibit 2001"}},
  };
  for (const auto& c : cases) {
    // Each case runs twice, once ending in Release and once in the destructor alone; both must
    // leave the same log.
    for (const bool byDestruction : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.services) + (byDestruction ? " destroyed" : ""));
      // A new bus for each pass, so the log starts empty and the fakes number from 1001 and 2001
      // again.
      PrivateBus bus;
      ASSERT_TRUE(bus.Up()) << "no dbus-daemon (package dbus-daemon)";
      ASSERT_TRUE(Offer(bus, c.services)) << "the fake services did not start";
      {
        // The inner block ends the inhibitor's life while the bus is still up and before the log
        // is read for the last time.
        DBusIdleInhibitor inhibitor(kApplication);
        inhibitor.Inhibit(kReason);
        // Held already: nobody is asked twice.
        inhibitor.Inhibit(kReason);
        EXPECT_EQ(bus.Calls(), c.afterInhibit);
        // Held when someone agreed.
        EXPECT_EQ(inhibitor.Held(), !c.releases.empty());
        if (!byDestruction) {
          inhibitor.Release();
          // The second Release must reach nobody; an extra call would make the final log longer
          // than `all`.
          inhibitor.Release();
          EXPECT_FALSE(inhibitor.Held());
        }
      }
      std::vector<std::string> all = c.afterInhibit;
      all.insert(all.end(), c.releases.begin(), c.releases.end());
      EXPECT_EQ(bus.Calls(), all);
    }
  }
}

TEST(DBusIdleInhibitor, AgainAfterARelease) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Up());
  ASSERT_TRUE(Offer(bus, {"screensaver"}));
  DBusIdleInhibitor inhibitor(kApplication);
  // The second round must ask anew and give back the new number, 1002, not the 1001 kept from the
  // first.
  for (int session = 0; session < 2; ++session) {
    inhibitor.Inhibit(kReason);
    inhibitor.Release();
  }
  const std::string inhibit = std::string("ScreenSaver.Inhibit ") + kApplication + "|" + kReason;
  EXPECT_EQ(bus.Calls(),
            (std::vector<std::string>{inhibit + " -> 1001", "ScreenSaver.UnInhibit 1001",
                                      inhibit + " -> 1002", "ScreenSaver.UnInhibit 1002"}));
}

// Without a bus to reach nothing fails, and no bus is started: libdbus
// would fork a launcher for one, which outlives the program.
TEST(DBusIdleInhibitor, WithoutABusDoesNothingAndStartsNoProcess) {
  // Without the handler the counter would stay at 0 and the comparisons below would pass whatever
  // happened.
  ASSERT_TRUE(g_countingForks);
  TempDir empty;
  const struct {
    std::optional<std::string> variable;
    std::optional<std::string> runtimeDir;
  } cases[] = {
      {std::nullopt, empty.path().string()},
      {std::nullopt, std::nullopt},
      {"autolaunch:", std::nullopt},
      {"unix:path=" + (empty / "gone").string(), std::nullopt},
      {"not an address", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + ", " + c.runtimeDir.value_or("(unset)"));
    // Both variables are set before the inhibitor exists, so it makes no difference whether it
    // looks for the bus on construction or on the first Inhibit.
    const ScopedEnv variable("DBUS_SESSION_BUS_ADDRESS", c.variable);
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
    // Compared with a count taken per case, since earlier tests in the same process may have
    // forked.
    const int forksBefore = g_forks.load();
    DBusIdleInhibitor inhibitor(kApplication);
    inhibitor.Inhibit(kReason);
    inhibitor.Release();
    EXPECT_EQ(g_forks.load(), forksBefore);
  }
}

}  // namespace
}  // namespace varnel::tests
