#include "backends/dbus/dbus_idle_inhibitor.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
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
const bool g_countingForks = [] { return pthread_atfork(CountFork, nullptr, nullptr) == 0; }();

// A session bus of the test's own, with the fake desktop services on it
// that the case names.
class SessionBus : public PrivateBus {
 public:
  SessionBus() : PrivateBus("DBUS_SESSION_BUS_ADDRESS", VARNEL_FAKE_IDLE_SERVICES) {}
};

TEST(DBusIdleInhibitor, AsksEveryServicePresentAndReleasesWhatItGot) {
  const std::string screenSaverInhibit =
      std::string("ScreenSaver.Inhibit ") + kApplication + "|" + kReason;
  const std::string gnomeInhibit =
      std::string("SessionManager.Inhibit ") + kApplication + "|0|" + kReason + "|8";
  const std::string portalInhibit = std::string("Portal.Inhibit |8|") + kReason;
  const std::string request = "/org/freedesktop/portal/desktop/request/fake/t1";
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
    for (const bool byDestruction : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.services) + (byDestruction ? " destroyed" : ""));
      SessionBus bus;
      ASSERT_TRUE(bus.Up()) << "no dbus-daemon (package dbus-daemon)";
      ASSERT_TRUE(bus.Offer(c.services)) << "the fake services did not start";
      {
        DBusIdleInhibitor inhibitor(kApplication);
        inhibitor.Inhibit(kReason);
        // Held already: nobody is asked twice.
        inhibitor.Inhibit(kReason);
        EXPECT_EQ(bus.Calls(), c.afterInhibit);
        // Held when someone agreed.
        EXPECT_EQ(inhibitor.Held(), !c.releases.empty());
        if (!byDestruction) {
          inhibitor.Release();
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
  SessionBus bus;
  ASSERT_TRUE(bus.Up());
  ASSERT_TRUE(bus.Offer({"screensaver"}));
  DBusIdleInhibitor inhibitor(kApplication);
  for (int session = 0; session < 2; ++session) {
    inhibitor.Inhibit(kReason);
    inhibitor.Release();
  }
  const std::string inhibit = std::string("ScreenSaver.Inhibit ") + kApplication + "|" + kReason;
  EXPECT_EQ(bus.Calls(),
            (std::vector<std::string>{inhibit + " -> 1001", "ScreenSaver.UnInhibit 1001",
                                      inhibit + " -> 1002", "ScreenSaver.UnInhibit 1002"}));
}

// A listening socket at `path`, as a bus daemon leaves one.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::filesystem::path& path)
      : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 1) != 0) {
      ADD_FAILURE() << "cannot listen at " << path;
    }
  }
  ~ListeningSocket() { ::close(m_fd); }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

 private:
  int m_fd;
};

TEST(SessionBusAddress, FromTheEnvironmentNeverOneToBeLaunched) {
  TempDir withBus;
  const ListeningSocket listening(withBus / "bus");
  TempDir withFile;
  WriteFile(withFile / "bus", "not a socket");
  TempDir empty;
  const std::string busSocket = "unix:path=" + (withBus / "bus").string();
  const struct {
    std::optional<std::string> variable;
    std::optional<std::string> runtimeDir;
    std::string expected;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", withBus.path().string(), "unix:path=/run/user/1000/bus"},
      {"autolaunch:", withBus.path().string(), ""},
      {"unix:path=/a;autolaunch:;unix:abstract=b", std::nullopt, "unix:path=/a;unix:abstract=b"},
      {"", withBus.path().string(), busSocket},
      {std::nullopt, withBus.path().string(), busSocket},
      {std::nullopt, withFile.path().string(), ""},
      {std::nullopt, empty.path().string(), ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + ", " + c.runtimeDir.value_or("(unset)"));
    const ScopedEnv variable("DBUS_SESSION_BUS_ADDRESS", c.variable);
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(dbus::SessionBusAddress(), c.expected);
  }
}

// Without a bus to reach nothing fails, and no bus is started: libdbus
// would fork a launcher for one, which outlives the program.
TEST(DBusIdleInhibitor, WithoutABusDoesNothingAndStartsNoProcess) {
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
    const ScopedEnv variable("DBUS_SESSION_BUS_ADDRESS", c.variable);
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
    const int forksBefore = g_forks.load();
    DBusIdleInhibitor inhibitor(kApplication);
    inhibitor.Inhibit(kReason);
    inhibitor.Release();
    EXPECT_EQ(g_forks.load(), forksBefore);
  }
}

}  // namespace
}  // namespace varnel::tests
