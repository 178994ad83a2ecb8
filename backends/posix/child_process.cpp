#include "backends/posix/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "backends/posix/utf8_locale.h"

extern char** environ;

namespace varnel::posix {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return m_fd; }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

void KillAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Ends the child and reaps it: asked first, then killed when it has not gone
// within a while, so that no child outlives the call and no zombie stays.
void EndAndReap(pid_t pid) {
  constexpr auto kGrace = std::chrono::seconds(2);
  constexpr int kStepMs = 10;
  ::kill(pid, SIGTERM);
  for (const Clock::time_point deadline = Clock::now() + kGrace; Clock::now() < deadline;) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    ::poll(nullptr, 0, kStepMs);
  }
  KillAndReap(pid);
}

// Ends the child when the wait is left early (a stop, a failure while
// waiting).
class Child {
 public:
  explicit Child(pid_t pid) : m_pid(pid) {}
  ~Child() { End(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t Pid() const { return m_pid; }
  void Reaped() { m_pid = -1; }
  void End() {
    if (m_pid > 0) EndAndReap(std::exchange(m_pid, -1));
  }
  void Kill() {
    if (m_pid > 0) KillAndReap(std::exchange(m_pid, -1));
  }

 private:
  pid_t m_pid;
};

// The "NAME=value" entries of `environment` (null-terminated) but those of
// the `withheld` names.
std::vector<std::string> EnvironmentWithout(char* const* environment,
                                            const std::vector<std::string>& withheld) {
  std::vector<std::string> kept;
  for (char* const* entry = environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string& w : withheld) keep = keep && name != w;
    if (keep) kept.emplace_back(text);
  }
  return kept;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the child, its pid into `pid`: 0, or the system's error.
int Spawn(const std::vector<std::string>& arguments, const ChildOptions& options, int outputFd,
          int unusedFd, pid_t& pid) {
  const std::vector<char*> argv = Pointers(arguments);
  std::vector<std::string> environment = EnvironmentWithout(environ, options.withheld);
  if (options.utf8Locale) environment = SpeakingUtf8(std::move(environment));
  const std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, unusedFd);
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with no signal blocked and a plain SIGPIPE, whatever
  // this thread has set for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// How long the next wait may last: the poll interval, cut at the deadline.
int WaitMs(const ChildOptions& options, std::optional<Clock::time_point> deadline) {
  if (!deadline) return options.pollMs;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, options.pollMs));
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
  ChildRun run;
  if (arguments.empty()) {
    run.code = ENOENT;
    return run;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    run.code = errno;
    return run;
  }
  Fd readEnd(ends[0]);
  Fd writeEnd(ends[1]);
  pid_t pid = -1;
  if (const int error = Spawn(arguments, options, writeEnd.Get(), readEnd.Get(), pid)) {
    run.code = error;
    return run;
  }
  Child child(pid);
  if (options.started) options.started(pid);
  writeEnd.Close();  // so that the read end sees the end once the child exits
  const std::optional<Clock::time_point> deadline =
      options.timeLimit ? std::optional(Clock::now() + *options.timeLimit) : std::nullopt;

  // Polls instead of blocking: a dialog may stay open for minutes, and the
  // program's windows must repaint meanwhile.
  bool outputEnded = false;
  int status = 0;
  for (;;) {
    if (deadline && Clock::now() >= *deadline) {
      child.Kill();
      run.end = ChildRun::End::TimedOut;
      return run;
    }
    if (!outputEnded) {
      pollfd readable{readEnd.Get(), POLLIN, 0};
      if (::poll(&readable, 1, WaitMs(options, deadline)) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n > 0) {
          const std::size_t room =
              options.outputLimit - std::min(options.outputLimit, run.output.size());
          run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
          outputEnded = true;
        }
      }
    } else {
      const pid_t done = ::waitpid(child.Pid(), &status, WNOHANG);
      if (done == child.Pid()) {
        child.Reaped();
        break;
      }
      if (done < 0 && errno != EINTR) {
        run.code = errno;
        child.Reaped();
        run.end = ChildRun::End::Lost;
        return run;
      }
      ::poll(nullptr, 0, WaitMs(options, deadline));
    }
    if (options.whileWaiting) options.whileWaiting();
    if (options.stop && options.stop()) {
      child.End();
      run.end = ChildRun::End::Stopped;
      return run;
    }
  }
  if (WIFEXITED(status)) {
    run.end = ChildRun::End::Exited;
    run.code = WEXITSTATUS(status);
  } else {
    run.end = ChildRun::End::Signalled;
    run.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return run;
}

}  // namespace varnel::posix
