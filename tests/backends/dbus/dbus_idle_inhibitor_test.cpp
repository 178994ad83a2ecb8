#include "backends/dbus/dbus_idle_inhibitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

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

// Runs a program with its standard output on a pipe; the child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, int& outFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  outFd = fds[0];
  return pid;
}

// Reads until the end of the output, or with `until` until it contains that.
std::string ReadUntil(int fd, const std::string& until) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (until.empty() || text.find(until) == std::string::npos) &&
                  (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, std::size_t(n));
  }
  return text;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A session bus of the test's own, with the fake desktop services on it
// that the case names; the process's DBUS_SESSION_BUS_ADDRESS points at it.
class PrivateBus {
 public:
  PrivateBus() {
    int out = -1;
    const pid_t launcher =
        Spawn({"/usr/bin/dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1",
               "--address=unix:path=" + (m_dir / "bus").string()},
              out);
    // The daemon leaves the pipe when it forks: read to the end.
    const std::vector<std::string> printed = Lines(ReadUntil(out, ""));
    ::close(out);
    if (launcher > 0) ::waitpid(launcher, nullptr, 0);
    if (printed.size() >= 2) {
      m_daemon = std::stoi(printed[1]);
      m_address.emplace("DBUS_SESSION_BUS_ADDRESS", printed[0]);
    }
  }
  ~PrivateBus() {
    Stop(m_services);
    Stop(m_daemon);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Up() const { return m_daemon > 0; }

  // Starts the fakes and waits until they own their names.
  bool Offer(const std::vector<std::string>& services) {
    std::vector<std::string> args = {VARNEL_FAKE_IDLE_SERVICES, Log().string()};
    args.insert(args.end(), services.begin(), services.end());
    int out = -1;
    m_services = Spawn(args, out);
    const bool ready = ReadUntil(out, "ready\n").find("ready\n") != std::string::npos;
    ::close(out);
    return m_services > 0 && ready;
  }
  // The calls the fakes have answered, one line each.
  std::vector<std::string> Calls() const { return Lines(ReadFile(Log())); }

 private:
  std::filesystem::path Log() const { return m_dir / "calls.log"; }

  TempDir m_dir;
  pid_t m_daemon = -1;
  pid_t m_services = -1;
  std::optional<ScopedEnv> m_address;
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
      PrivateBus bus;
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
  PrivateBus bus;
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
