#pragma once
// What the tests ask of the system they run on, each said once: the POSIX
// answers are in test_system_posix.cpp, the Windows ones in
// test_system_win32.cpp, and the build takes one of the two. No header of
// either system is included here.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace varnel::tests {

// Sets the variable of this process's environment to `value` (UTF-8), or
// removes it for nullopt, so that std::getenv sees the change.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

// The broken-down local time of a moment, as std::localtime gives it but
// without its shared buffer.
std::tm LocalTime(std::time_t moment);

// The id of this process, as the system gives it (not as the code under
// test does).
std::uint64_t ThisProcess();

// The id of a process that has ended: a child of this one, started and
// waited for.
std::uint64_t EndedProcess();

// The id of a process other than this one that runs throughout the test:
// another user's where the system has one of its own (init on POSIX; on
// Windows the service control manager, services.exe).
std::uint64_t OtherRunningProcess();

// A lock on a file such as another program holds while it writes the file:
// while it is held, no reader that minds locks may open the file (an
// exclusive flock on POSIX; on Windows the file opened sharing nothing).
class HeldLock {
 public:
  HeldLock() = default;
  HeldLock(HeldLock&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
  HeldLock& operator=(HeldLock&& other) noexcept {
    if (this != &other) {
      Release();
      m_handle = std::exchange(other.m_handle, kNone);
    }
    return *this;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }

  // Whether the lock was taken and is still held.
  bool Held() const { return m_handle != kNone; }
  // Lets the file go; nothing when no lock is held.
  void Release();

 private:
  friend HeldLock HoldLockOn(const std::filesystem::path& path);
  explicit HeldLock(std::intptr_t handle) : m_handle(handle) {}

  // The descriptor or handle; -1 (INVALID_HANDLE_VALUE on Windows) for none.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t m_handle = kNone;
};

// Takes the lock on an existing file; a lock that is not Held() when the
// file cannot be opened or locked.
HeldLock HoldLockOn(const std::filesystem::path& path);

}  // namespace varnel::tests
