#pragma once
// A session bus of the test's own, with stand-in desktop services on it; the
// process's DBUS_SESSION_BUS_ADDRESS points at it while it lives (or
// another variable, DBUS_SYSTEM_BUS_ADDRESS for a system bus of its own).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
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

inline void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PrivateBus {
 public:
  explicit PrivateBus(const std::string& addressVariable = "DBUS_SESSION_BUS_ADDRESS") {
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
    StopServices();
    StopProcess(m_daemon);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Up() const { return m_daemon > 0; }

  // Starts a stand-in, `command` with the log's path put after the
  // program, and waits until it says "ready" (it owns its names).
  bool Start(std::vector<std::string> command) {
    command.insert(command.begin() + 1, Log().string());
    int out = -1;
    const pid_t services = SpawnWithOutput(command, out);
    const bool ready = ReadUntil(out, "ready\n").find("ready\n") != std::string::npos;
    ::close(out);
    if (services > 0) m_services.push_back(services);
    return services > 0 && ready;
  }
  // Ends the stand-ins started so far.
  void StopServices() {
    for (const pid_t services : m_services) StopProcess(services);
    m_services.clear();
  }
  // What the stand-ins logged, one line each.
  std::vector<std::string> Calls() const { return Lines(ReadFile(Log())); }
  std::filesystem::path Log() const { return m_dir / "calls.log"; }

 private:
  TempDir m_dir;
  pid_t m_daemon = -1;
  std::vector<pid_t> m_services;
  std::optional<ScopedEnv> m_address;
};

}  // namespace varnel::tests
