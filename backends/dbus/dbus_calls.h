#pragma once
// What the program's D-Bus clients share: libdbus's error and message
// handles, a call that waits for its answer no longer than a bound, and a
// private connection to a bus, which no other part of the process (SDL
// among them) can close or hold up.

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace varnel::dbus {

class Error {
 public:
  Error() { dbus_error_init(&m_error); }
  ~Error() { dbus_error_free(&m_error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError* Get() { return &m_error; }
  // The error's message, or its name where it has none.
  std::string Text() const;

 private:
  DBusError m_error;
};

struct MessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// The reply, or null for an error, a timeout or a service that is absent;
// `failure`, where given, then says which.
Message Send(DBusConnection* connection, const Message& call, int timeoutMs,
             std::string* failure = nullptr);

// A private connection to the bus at `address`, registered on it; null when
// there is none or it did not answer within `timeoutMs`. Closed again by
// CloseBus.
DBusConnection* OpenBus(const std::string& address, int timeoutMs);
void CloseBus(DBusConnection* connection);

}  // namespace varnel::dbus
