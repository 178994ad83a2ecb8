#pragma once
// The session bus, reached over a private connection of the program's own:
// what every request of the program to the desktop's services starts with.

#include <memory>
#include <string>

struct DBusConnection;

namespace varnel::dbus {

// The session bus the program connects to: $DBUS_SESSION_BUS_ADDRESS (less
// any autolaunch entry), else $XDG_RUNTIME_DIR/bus when that socket exists;
// empty when there is none. Never a bus to be started: libdbus would fork a
// launcher for it, which outlives the program.
std::string SessionBusAddress();

class SessionBus {
 public:
  // Connects and registers on the bus, waiting for it no longer than
  // `timeoutMs`; null when there is no bus or it does not answer.
  static std::unique_ptr<SessionBus> Open(int timeoutMs);
  // The same with the bus at `address` (the system bus, for RealtimeKit).
  static std::unique_ptr<SessionBus> OpenAddress(const std::string& address, int timeoutMs);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  DBusConnection* Get() const { return m_connection; }
  // The connection's name on the bus (":1.42").
  const std::string& UniqueName() const { return m_uniqueName; }

 private:
  SessionBus(DBusConnection* connection, std::string uniqueName)
      : m_connection(connection), m_uniqueName(std::move(uniqueName)) {}

  DBusConnection* m_connection;
  std::string m_uniqueName;
};

}  // namespace varnel::dbus
