/*
 * Wraps blocking libdbus calls and the opening and closing of a private bus connection. OpenBus
 * makes the connection, says Hello through Send and hands the result to the caller, who must give
 * it to CloseBus.
 */
#include "backends/dbus/dbus_calls.h"

namespace varnel::dbus {

std::string Error::Text() const {
  if (!dbus_error_is_set(&m_error)) return "no answer";
  if (m_error.message && *m_error.message) return m_error.message;
  return m_error.name ? m_error.name : "no answer";
}

// Blocks the calling thread for up to `timeoutMs`. A null call is reported as a failure, so
// callers need not check their allocation first.
Message Send(DBusConnection* connection, const Message& call, int timeoutMs, std::string* failure) {
  if (!call) {
    if (failure) *failure = "no memory for the call";
    return nullptr;
  }
  Error error;
  Message reply(
      dbus_connection_send_with_reply_and_block(connection, call.get(), timeoutMs, error.Get()));
  if (!reply && failure) *failure = error.Text();
  return reply;
}

// Connects and registers on the bus. By hand rather than with
// dbus_bus_register, which waits for the bus without a bound.
DBusConnection* OpenBus(const std::string& address, int timeoutMs) {
  Error error;
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), error.Get());
  if (!connection) return nullptr;
  // Losing the bus must not end the process, which libdbus can otherwise do.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                             "Hello"));
  const Message reply = Send(connection, hello, timeoutMs);
  const char* uniqueName = nullptr;
  // Registering by hand means that libdbus has to be told the unique name as well. `uniqueName`
  // points into `reply`, which must live until then.
  if (!reply ||
      !dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_STRING, &uniqueName,
                             DBUS_TYPE_INVALID) ||
      !dbus_bus_set_unique_name(connection, uniqueName)) {
    CloseBus(connection);
    return nullptr;
  }
  return connection;
}

// libdbus wants a private connection closed before its last reference is dropped.
void CloseBus(DBusConnection* connection) {
  if (!connection) return;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

}  // namespace varnel::dbus
