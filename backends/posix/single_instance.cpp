#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace varnel::platform {

// The claim is a name in Linux's abstract socket namespace: binding it is
// atomic, it leaves no file behind, and the kernel drops it with the last
// descriptor, that is when the process ends.

void SingleInstanceGuard::Release() {
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
  m_handle = -1;
}

InstanceClaim SingleInstanceGuard::Claim(const std::string& name, SingleInstanceGuard& out) {
  // The user's id keeps the copies of different users apart.
  const std::string key = name + "-" + std::to_string(::getuid());

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte for the leading NUL that marks an abstract name.
  if (name.empty() || key.size() + 1 > sizeof(address.sun_path)) return InstanceClaim::Failed;
  std::memcpy(address.sun_path + 1, key.data(), key.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());

  // Close-on-exec, so that a program started by this one never inherits the
  // claim and outlives it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return InstanceClaim::Failed;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EADDRINUSE ? InstanceClaim::AlreadyRunning : InstanceClaim::Failed;
  }
  out.Release();
  out.m_handle = fd;
  return InstanceClaim::Claimed;
}

}  // namespace varnel::platform
