/*
 * Answers questions about processes through Linux's own interfaces; a failed read of the
 * executable's link gives an empty path, and so an empty folder.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace varnel::platform {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::uint64_t CurrentProcess() { return static_cast<std::uint64_t>(::getpid()); }

bool ProcessRunning(std::uint64_t process) {
  const auto pid = static_cast<pid_t>(process);
  // kill treats 0 and negative numbers as process groups, and a value cut by the cast would name
  // another process: 4294967297 becomes 1.
  if (pid <= 0 || static_cast<std::uint64_t>(pid) != process) return false;
  // Signal 0 only asks; a process of another user answers with EPERM.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return {};
  return {argv + 1, argv + argc};
}

}  // namespace varnel::platform
