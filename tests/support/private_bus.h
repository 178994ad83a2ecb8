#pragma once
// A D-Bus daemon of the test's own, with stand-in services on it, in the
// place of the desktop's session bus or the system bus: the variable that
// names that bus (DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS)
// points at it while the object lives. The stand-ins are a program that
// takes the log to write its calls to, then its own arguments.
//
//   PrivateBus bus("DBUS_SESSION_BUS_ADDRESS", FAKE_SCRIPT);
//   ASSERT_TRUE(bus.Up());
//   ASSERT_TRUE(bus.Offer({"screensaver"}));
//   ... bus.Calls() ...     // the lines the stand-ins wrote to the log

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace varnel::tests {

// Runs a program with its standard output on a pipe; the child's pid, or -1.
inline pid_t SpawnWithOutput(const std::vector<std::string>& args, int& outFd) {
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
inline std::string ReadUntil(int fd, const std::string& until) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (until.empty() || text.find(until) == std::string::npos) &&
                  (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, std::size_t(n));
  }
  return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PrivateBus {
 public:
  PrivateBus(const std::string& addressVariable, std::string standIns)
      : m_standIns(std::move(standIns)) {
    int out = -1;
    const pid_t launcher =
        SpawnWithOutput({"/usr/bin/dbus-daemon", "--session", "--fork", "--print-address=1",
                         "--print-pid=1", "--address=unix:path=" + (m_dir / "bus").string()},
                        out);
    // The daemon leaves the pipe when it forks: read to the end.
    const std::vector<std::string> printed = Lines(ReadUntil(out, ""));
    ::close(out);
    if (launcher > 0) ::waitpid(launcher, nullptr, 0);
    if (printed.size() >= 2) {
      m_daemon = std::stoi(printed[1]);
      m_address.emplace(addressVariable, printed[0]);
    }
  }
  ~PrivateBus() {
    Stop(m_services);
    Stop(m_daemon);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Up() const { return m_daemon > 0; }

  // Starts the stand-ins with these arguments and waits until they print
  // "ready", once they own their names.
  bool Offer(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = {m_standIns, Log().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int out = -1;
    m_services = SpawnWithOutput(command, out);
    const bool ready = ReadUntil(out, "ready\n").find("ready\n") != std::string::npos;
    ::close(out);
    return m_services > 0 && ready;
  }
  // The calls the stand-ins have answered, one line each.
  std::vector<std::string> Calls() const { return Lines(ReadFile(Log())); }

 private:
  std::filesystem::path Log() const { return m_dir / "calls.log"; }
  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }

  std::string m_standIns;
  TempDir m_dir;
  pid_t m_daemon = -1;
  pid_t m_services = -1;
  std::optional<ScopedEnv> m_address;
};

}  // namespace varnel::tests
