#pragma once
// What the backend's requests share: libdbus's error and message as values,
// calls that never start a service, and calls answered within a limit.

#include <dbus/dbus.h>

#include <deque>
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
  bool IsSet() const { return dbus_error_is_set(&m_error); }
  // "NAME: message", for a failure's text.
  std::string Text() const;

 private:
  DBusError m_error;
};

struct MessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// A call to a service's object. A service that is not running stays so:
// activating one can take seconds, and the window's thread waits for the
// answer.
Message NewCall(const char* service, const char* path, const char* interface, const char* method);

// The reply, or null for an error (in `error` when given), a timeout or a
// service that is absent.
Message Send(DBusConnection* connection, const Message& call, int timeoutMs,
             Error* error = nullptr);

// Appends a message's arguments, containers opened and closed in turn; once
// a step fails (for want of memory) the rest do nothing and Ok says so.
class MessageWriter {
 public:
  explicit MessageWriter(DBusMessage* message);
  MessageWriter& String(const std::string& value);
  MessageWriter& Uint32(dbus_uint32_t value);
  MessageWriter& Bool(bool value);
  // An array of bytes ("ay") holding `bytes` as they are.
  MessageWriter& Bytes(const std::string& bytes);
  // `signature`: the contents' type for an array or variant, null otherwise.
  MessageWriter& Open(int type, const char* signature);
  MessageWriter& Close();
  // An entry of an open "a{sv}" whose value, of type `signature`, comes
  // next; EndOption closes it.
  MessageWriter& Option(const char* key, const char* signature);
  MessageWriter& EndOption() { return Close().Close(); }
  bool Ok() const { return m_ok && m_iterators.size() == 1; }

 private:
  MessageWriter& Basic(int type, const void* value);

  // A deque: opening a container must not move the ones it is in.
  std::deque<DBusMessageIter> m_iterators;
  bool m_ok = true;
};

}  // namespace varnel::dbus
