/*
 * Talks to sway over its Unix socket, on a fresh connection for each command, to switch idle
 * inhibition on and off for the windows of one pid. Inhibit and Release build the command text;
 * Run connects, sends it as one framed message and checks the framed answer. The socket is
 * non-blocking and the waits go through Ready against a single deadline, so a command takes about
 * m_timeout at most, however many pieces the data comes in. m_held is set only when sway confirms
 * an inhibition, and without it Release sends nothing.
 */
#include "backends/sway/sway_idle_inhibitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace varnel::sway {

namespace {

// sway's IPC (i3's): a magic string, the payload's length and the message's
// type in the machine's byte order, then the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kRunCommand = 0;
// 6 bytes of magic and two 4-byte fields: 14.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 2 * sizeof(std::uint32_t);
// A command's answer is a short list of results; anything far longer is not
// sway.
constexpr std::uint32_t kLongestReply = 64 * 1024;

class Socket {
 public:
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

using Clock = std::chrono::steady_clock;

// Waits for the socket to be ready for `events` until the deadline.
bool Ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The remainder is cut to whole milliseconds, so less than 1 ms counts as expired. The test
    // also keeps negative values from poll, which would take them as no time limit.
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& data, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (!Ready(fd, POLLOUT, deadline)) return false;
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, char* to, std::size_t size, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (!Ready(fd, POLLIN, deadline)) return false;
    const ssize_t n = recv(fd, to + got, size - got, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // recv gives 0 once the peer has closed, so an answer cut short fails here instead of looping.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether a command's answer, a JSON list of {"success": BOOL, ...}, says
// every command succeeded.
bool AllSucceeded(const std::string& reply) {
  bool any = false;
  for (std::size_t at = reply.find("\"success\""); at != std::string::npos;
       at = reply.find("\"success\"", at + 1)) {
    // 9 is the length of "success" with its quotes. `"success": true` passes; a single false, or a
    // missing colon, fails the whole reply.
    std::size_t value = reply.find_first_not_of(" \t\r\n", at + 9);
    if (value == std::string::npos || reply[value] != ':') return false;
    value = reply.find_first_not_of(" \t\r\n", value + 1);
    if (value == std::string::npos || reply.compare(value, 4, "true") != 0) return false;
    any = true;
  }
  // An empty list, or a reply without the key, counts as failure.
  return any;
}

}  // namespace

SwayIdleInhibitor::SwayIdleInhibitor()
    : SwayIdleInhibitor(std::getenv("SWAYSOCK") ? std::getenv("SWAYSOCK") : "",
                        static_cast<int>(getpid())) {}

SwayIdleInhibitor::SwayIdleInhibitor(std::string socketPath, int pid,
                                     std::chrono::milliseconds timeout)
    : m_socketPath(std::move(socketPath)), m_pid(pid), m_timeout(timeout) {}

SwayIdleInhibitor::~SwayIdleInhibitor() { Release(); }

void SwayIdleInhibitor::Inhibit(const std::string&) {
  // sway keeps no reason with an inhibition.
  if (m_held) return;
  // After a failure m_held stays false, so a later call tries again.
  m_held = Run("[pid=" + std::to_string(m_pid) + "] inhibit_idle open");
}

void SwayIdleInhibitor::Release() {
  // The flag is cleared before sending, so the destructor does not repeat a Release whose command
  // failed.
  if (!std::exchange(m_held, false)) return;
  Run("[pid=" + std::to_string(m_pid) + "] inhibit_idle none");
}

bool SwayIdleInhibitor::Run(const std::string& command) const {
  sockaddr_un address{};
  // With >= a byte is left for the terminating zero, which the zero-initialised address already
  // holds.
  if (m_socketPath.empty() || m_socketPath.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, m_socketPath.data(), m_socketPath.size());
  const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.Fd() < 0) return false;
  const Clock::time_point deadline = Clock::now() + m_timeout;
  if (connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    int error = 0;
    socklen_t length = sizeof(error);
    // Writable does not mean connected: a connect that failed in the background leaves its error
    // in SO_ERROR.
    if (!Ready(socket.Fd(), POLLOUT, deadline) ||
        getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return false;
    }
  }

  std::string message(kMagic, sizeof(kMagic));
  const std::uint32_t header[2] = {static_cast<std::uint32_t>(command.size()), kRunCommand};
  message.append(reinterpret_cast<const char*>(header), sizeof(header));
  message += command;
  if (!SendAll(socket.Fd(), message, deadline)) return false;

  char replyHeader[kHeaderSize];
  if (!ReceiveAll(socket.Fd(), replyHeader, sizeof(replyHeader), deadline)) return false;
  std::uint32_t replyFields[2];
  std::memcpy(replyFields, replyHeader + sizeof(kMagic), sizeof(replyFields));
  // The length is checked before the buffer is made, since a 32-bit field could claim almost 4
  // GiB.
  if (std::memcmp(replyHeader, kMagic, sizeof(kMagic)) != 0 || replyFields[1] != kRunCommand ||
      replyFields[0] > kLongestReply) {
    return false;
  }
  std::string reply(replyFields[0], '\0');
  return ReceiveAll(socket.Fd(), reply.data(), reply.size(), deadline) && AllSucceeded(reply);
}

}  // namespace varnel::sway
