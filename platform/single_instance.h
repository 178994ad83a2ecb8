#pragma once
// Lets one copy of the program run per user. A claim lasts as long as the
// process that holds it: the system gives it up when the process ends,
// however it ends, so a copy that crashed never blocks the next start.

#include <cstdint>
#include <string>
#include <utility>

namespace varnel::platform {

enum class InstanceClaim { Claimed, AlreadyRunning, Failed };

class SingleInstanceGuard {
 public:
  SingleInstanceGuard() = default;
  ~SingleInstanceGuard() { Release(); }  // gives the claim up
  SingleInstanceGuard(SingleInstanceGuard&& other) noexcept
      : m_handle(std::exchange(other.m_handle, -1)) {}
  SingleInstanceGuard& operator=(SingleInstanceGuard&& other) noexcept {
    if (this != &other) {
      Release();
      m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
  }
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Claims `name` for the current user; on Claimed `out` holds the claim
  // (any claim it held before is given up). Of copies claiming the same name
  // at the same instant exactly one gets Claimed.
  static InstanceClaim Claim(const std::string& name, SingleInstanceGuard& out);

  bool Holds() const { return m_handle != -1; }
  void Release();

 private:
  // The system's handle of the claim (a descriptor, or a Windows HANDLE);
  // -1 when none.
  std::intptr_t m_handle = -1;
};

}  // namespace varnel::platform
