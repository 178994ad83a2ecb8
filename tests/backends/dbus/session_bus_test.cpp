/*
 * Checks which address SessionBusAddress derives from DBUS_SESSION_BUS_ADDRESS and
 * XDG_RUNTIME_DIR. Real directories stand behind the second variable: one with a listening socket
 * named "bus", one with a plain file of that name and one with nothing.
 */
#include "backends/dbus/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

// A listening socket at `path`, as a bus daemon leaves one.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::filesystem::path& path)
      : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field is copied into a zeroed structure, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 1) != 0) {
      // ADD_FAILURE because the fatal ASSERT macros return from the function, which a constructor
      // does not allow.
      ADD_FAILURE() << "cannot listen at " << path;
    }
  }
  ~ListeningSocket() { ::close(m_fd); }
  // A copy would close the same descriptor a second time.
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

 private:
  int m_fd;
};

TEST(SessionBusAddress, FromTheEnvironmentNeverOneToBeLaunched) {
  TempDir withBus;
  const ListeningSocket listening(withBus / "bus");
  TempDir withFile;
  WriteFile(withFile / "bus", "not a socket");
  TempDir empty;
  const std::string busSocket = "unix:path=" + (withBus / "bus").string();
  // A variable with content wins over the directory, and its autolaunch entries are dropped:
  // "autolaunch:" alone gives an empty address even beside a live socket. An empty variable counts
  // as unset and falls back to the directory, where only a socket will do.
  const struct {
    std::optional<std::string> variable;
    std::optional<std::string> runtimeDir;
    std::string expected;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", withBus.path().string(), "unix:path=/run/user/1000/bus"},
      {"autolaunch:", withBus.path().string(), ""},
      {"unix:path=/a;autolaunch:;unix:abstract=b", std::nullopt, "unix:path=/a;unix:abstract=b"},
      {"", withBus.path().string(), busSocket},
      {std::nullopt, withBus.path().string(), busSocket},
      {std::nullopt, withFile.path().string(), ""},
      {std::nullopt, empty.path().string(), ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + ", " + c.runtimeDir.value_or("(unset)"));
    const ScopedEnv variable("DBUS_SESSION_BUS_ADDRESS", c.variable);
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(dbus::SessionBusAddress(), c.expected);
  }
}

}  // namespace
}  // namespace varnel::tests
