// test_system.h on POSIX systems.

#include "tests/support/test_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace varnel::tests {

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  return local;
}

std::uint64_t ThisProcess() { return static_cast<std::uint64_t>(::getpid()); }

std::uint64_t EndedProcess() {
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  // _exit rather than exit: the child is a copy of this process, and running its exit handlers or
  // flushing the copied stdio buffers could repeat the parent's output.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The wait has reaped the child, so no zombie keeps the id in use.
  return static_cast<std::uint64_t>(child);
}

std::uint64_t OtherRunningProcess() { return 1; }

void HeldLock::Release() {
  if (m_handle == kNone) return;
  ::close(static_cast<int>(m_handle));
  m_handle = kNone;
}

HeldLock HoldLockOn(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return HeldLock();
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the test; the lock
  // belongs to this open of the file, so closing the descriptor drops it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return HeldLock();
  }
  return HeldLock(fd);
}

}  // namespace varnel::tests
