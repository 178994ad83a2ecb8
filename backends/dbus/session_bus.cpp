/*
 * Opens private D-Bus connections, and builds and sends the messages that go over them. Opening
 * picks an address, connects and says Hello, which the bus requires before other traffic; a
 * SessionBus is made only once that has succeeded. MessageWriter appends arguments through a stack
 * of iterators, the innermost open container last, and its calls chain. Its m_ok flag remembers a
 * failure and turns later appends into no-ops.
 */
#include "backends/dbus/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "backends/dbus/dbus_message.h"

namespace varnel::dbus {

namespace {

bool IsSocket(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

std::string Error::Text() const {
  if (!dbus_error_is_set(&m_error)) return {};
  return std::string(m_error.name) + ": " + (m_error.message ? m_error.message : "");
}

Message NewCall(const char* service, const char* path, const char* interface, const char* method) {
  Message call(dbus_message_new_method_call(service, path, interface, method));
  // With auto-start left on, the bus would launch a service that is not running; this way the call
  // fails with an error instead.
  if (call) dbus_message_set_auto_start(call.get(), FALSE);
  return call;
}

Message Send(DBusConnection* connection, const Message& call, int timeoutMs, Error* error) {
  // A call that could not be built gives null and leaves `error` untouched, so a null reply does
  // not prove that there is an error text.
  if (!call) return nullptr;
  Error own;
  return Message(dbus_connection_send_with_reply_and_block(connection, call.get(), timeoutMs,
                                                           (error ? error : &own)->Get()));
}

MessageWriter::MessageWriter(DBusMessage* message) {
  dbus_message_iter_init_append(message, &m_iterators.emplace_back());
}

MessageWriter& MessageWriter::Basic(int type, const void* value) {
  m_ok = m_ok && dbus_message_iter_append_basic(&m_iterators.back(), type, value);
  return *this;
}

MessageWriter& MessageWriter::String(const std::string& value) {
  const char* text = value.c_str();
  return Basic(DBUS_TYPE_STRING, &text);
}

MessageWriter& MessageWriter::Uint32(dbus_uint32_t value) {
  return Basic(DBUS_TYPE_UINT32, &value);
}

MessageWriter& MessageWriter::Bool(bool value) {
  // libdbus reads a dbus_bool_t, which is wider than a C++ bool usually is, so the value is copied
  // first.
  const dbus_bool_t flag = value ? TRUE : FALSE;
  return Basic(DBUS_TYPE_BOOLEAN, &flag);
}

MessageWriter& MessageWriter::Bytes(const std::string& bytes) {
  Open(DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING);
  const char* data = bytes.data();
  m_ok = m_ok && dbus_message_iter_append_fixed_array(&m_iterators.back(), DBUS_TYPE_BYTE, &data,
                                                      static_cast<int>(bytes.size()));
  return Close();
}

MessageWriter& MessageWriter::Open(int type, const char* signature) {
  DBusMessageIter& outer = m_iterators.back();
  DBusMessageIter& inner = m_iterators.emplace_back();
  // The inner iterator is on the stack even after a failure, so that the matching Close has one to
  // pop.
  m_ok = m_ok && dbus_message_iter_open_container(&outer, type, signature, &inner);
  return *this;
}

MessageWriter& MessageWriter::Close() {
  // The bottom iterator is the message body, not a container, so a Close without an Open counts as
  // a failure and pops nothing.
  if (m_iterators.size() < 2) {
    m_ok = false;
    return *this;
  }
  DBusMessageIter& inner = m_iterators.back();
  DBusMessageIter& outer = m_iterators[m_iterators.size() - 2];
  m_ok = m_ok && dbus_message_iter_close_container(&outer, &inner);
  m_iterators.pop_back();
  return *this;
}

// Leaves two containers open, the entry and its variant: the caller appends one value of
// `signature` and then calls Close twice.
MessageWriter& MessageWriter::Option(const char* key, const char* signature) {
  return Open(DBUS_TYPE_DICT_ENTRY, nullptr).String(key).Open(DBUS_TYPE_VARIANT, signature);
}

std::string SessionBusAddress() {
  if (const char* variable = std::getenv("DBUS_SESSION_BUS_ADDRESS"); variable && *variable) {
    // Entries are tried in order; an autolaunch entry would start a bus.
    std::string address;
    std::string_view rest = variable;
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      // For "autolaunch:;unix:path=/tmp/b" `end` is 11, the first entry is dropped and
      // "unix:path=/tmp/b" is the result. If all entries are dropped the result is empty, and
      // XDG_RUNTIME_DIR is not tried.
      const std::string_view entry = rest.substr(0, end);
      if (!entry.empty() && !entry.starts_with("autolaunch:")) {
        if (!address.empty()) address += ';';
        address += entry;
      }
      // The last entry has no ';' after it: npos + 1 would wrap to 0 and the loop would not end.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return address;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    if (IsSocket(socket)) return "unix:path=" + socket;
  }
  return {};
}

// By hand rather than with dbus_bus_register, which waits for the bus
// without a bound.
std::unique_ptr<SessionBus> SessionBus::Open(int timeoutMs) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return nullptr;
  return OpenAddress(address, timeoutMs);
}

std::unique_ptr<SessionBus> SessionBus::OpenAddress(const std::string& address, int timeoutMs) {
  Error error;
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), error.Get());
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                             "Hello"));
  const Message reply = Send(connection, hello, timeoutMs);
  // Points into `reply`, which must therefore live until the constructor has copied the name.
  const char* uniqueName = nullptr;
  if (!reply ||
      !dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_STRING, &uniqueName,
                             DBUS_TYPE_INVALID) ||
      !dbus_bus_set_unique_name(connection, uniqueName)) {
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return nullptr;
  }
  return std::unique_ptr<SessionBus>(new SessionBus(connection, uniqueName));
}

SessionBus::~SessionBus() {
  dbus_connection_close(m_connection);
  dbus_connection_unref(m_connection);
}

}  // namespace varnel::dbus
