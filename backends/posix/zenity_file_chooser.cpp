#include "backends/posix/zenity_file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

extern char** environ;

namespace varnel::posix {

using platform::FileChooserError;

namespace {

constexpr const char* kProgram = "zenity";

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

// Ends zenity and reaps it: asked first, then killed when it has not gone
// within a while, so that no dialog outlives the call and no zombie stays.
void EndAndReap(pid_t pid) {
  constexpr int kGraceMs = 2000;
  constexpr int kStepMs = 10;
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < kGraceMs; waited += kStepMs) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    ::poll(nullptr, 0, kStepMs);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Ends the child when the wait is left early (a quit, a failure while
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

 private:
  pid_t m_pid;
};

// The X window of a window named as the portal names them ("x11:1c00005"),
// in decimal as zenity reads it; empty for any other.
std::string XWindowOf(const std::string& parentWindow) {
  constexpr std::string_view kPrefix = "x11:";
  if (!parentWindow.starts_with(kPrefix)) return {};
  const std::string hex = parentWindow.substr(kPrefix.size());
  if (hex.empty() || hex.size() > 16 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return {};
  }
  const unsigned long long id = std::stoull(hex, nullptr, 16);
  return id == 0 ? std::string() : std::to_string(id);
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& withheld,
            int outputFd, int unusedFd) {
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<std::string> environment = EnvironmentWithout(environ, withheld);
  const std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, unusedFd);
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

  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, kProgram, &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error == ENOENT) throw platform::FileChooserUnavailable(kZenityMissingText);
  if (error != 0) {
    throw FileChooserError(std::string("The file chooser (zenity) could not be started: ") +
                           std::strerror(error));
  }
  return pid;
}

}  // namespace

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

std::vector<std::string> ZenityArguments(const platform::FileChooserRequest& request,
                                         const std::string& parentWindow) {
  std::vector<std::string> arguments{kProgram, "--file-selection", "--modal"};
  // Without a parent of its own zenity ties itself to the terminal it was
  // started from ($WINDOWID), if any.
  if (const std::string window = XWindowOf(parentWindow); !window.empty()) {
    arguments.push_back("--attach=" + window);
  }
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  // A trailing separator makes zenity open the folder itself, not select it.
  if (!request.initialFolder.empty()) {
    arguments.push_back("--filename=" + (request.initialFolder / "").string());
  }
  // The shown name stays as given; GTK matches the patterns with case.
  for (const platform::FileFilter& pair : platform::FileFilters(request.filter)) {
    std::string filter = "--file-filter=" + pair.name + " |";
    for (const std::string& pattern : pair.patterns) {
      filter += ' ';
      filter += platform::CaseBlindPattern(pattern);
    }
    arguments.push_back(std::move(filter));
  }
  return arguments;
}

ZenityFileChooser::ZenityFileChooser(platform::OutsideDialogHost host, int pollMs,
                                     std::vector<std::string> withheld, TieWindows tie)
    : m_host(std::move(host)),
      m_pollMs(pollMs),
      m_withheld(std::move(withheld)),
      m_tie(std::move(tie)) {}

std::optional<std::filesystem::path> ZenityFileChooser::ChooseFileToOpen(
    const platform::FileChooserRequest& request) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw FileChooserError(std::string("The file chooser (zenity) could not be started: ") +
                           std::strerror(errno));
  }
  Fd readEnd(ends[0]);
  Fd writeEnd(ends[1]);
  const std::string parent = m_host.parentWindow ? m_host.parentWindow() : std::string();
  Child child(Spawn(ZenityArguments(request, parent), m_withheld, writeEnd.Get(), readEnd.Get()));
  writeEnd.Close();  // so that the read end sees the end once zenity exits
  bool tied = !m_tie || parent.empty();

  // Polls instead of blocking: the dialog may stay open for minutes, and the
  // program's windows must repaint meanwhile.
  std::string output;
  bool outputEnded = false;
  int status = 0;
  for (;;) {
    if (!outputEnded) {
      pollfd readable{readEnd.Get(), POLLIN, 0};
      if (::poll(&readable, 1, m_pollMs) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n > 0) {
          output.append(buffer, static_cast<std::size_t>(n));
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
        child.Reaped();
        throw FileChooserError(std::string("The file chooser (zenity) was lost: ") +
                               std::strerror(errno));
      }
      ::poll(nullptr, 0, m_pollMs);
    }
    if (!tied) tied = m_tie(child.Pid());
    if (m_host.whileWaiting) m_host.whileWaiting();
    if (m_host.quitting && m_host.quitting()) {
      child.End();
      return std::nullopt;
    }
  }

  if (!WIFEXITED(status)) throw FileChooserError("The file chooser (zenity) ended abnormally.");
  switch (WEXITSTATUS(status)) {
    case 0: break;
    case 1: return std::nullopt;  // Cancel, or the dialog was closed
    default:
      throw FileChooserError("The file chooser (zenity) failed with exit status " +
                             std::to_string(WEXITSTATUS(status)) + ".");
  }
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output.empty()) return std::nullopt;
  return platform::WithDefaultExtension(std::filesystem::path(output), request);
}

}  // namespace varnel::posix
