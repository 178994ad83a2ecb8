/*
 * Reads the limits of a system D-Bus service and asks it to raise single threads by their id. The
 * public methods get their connection from Bus(); CurrentLimits then sends property reads through
 * its own lambda, while the two Make methods share Call. D-Bus failures come back as an empty
 * optional, or as false with the reason in `failure`. m_bus is used without a lock, so calls must
 * not overlap.
 */
#include "backends/dbus/realtime_kit.h"

#include <cstdlib>

#include "backends/dbus/dbus_message.h"
#include "backends/dbus/session_bus.h"

namespace varnel::dbus {

namespace {

constexpr char kService[] = "org.freedesktop.RealtimeKit1";
constexpr char kPath[] = "/org/freedesktop/RealtimeKit1";
constexpr char kInterface[] = "org.freedesktop.RealtimeKit1";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// Where libdbus itself looks without the variable.
constexpr char kDefaultSystemBus[] = "unix:path=/var/run/dbus/system_bus_socket";

// A whole number in the reply's variant, of any of the integer types.
std::optional<std::int64_t> IntegerOf(const Message& reply) {
  // Send reports an error or a timeout as a null reply, which becomes no value here.
  if (!reply) return std::nullopt;
  DBusMessageIter arguments;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply.get(), &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  dbus_message_iter_recurse(&arguments, &variant);
  switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    case DBUS_TYPE_UINT32: {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    // A variant of another type, such as a string, counts as no answer rather than as 0.
    default: return std::nullopt;
  }
}

}  // namespace

std::string SystemBusAddress() {
  const char* variable = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return variable && *variable ? variable : kDefaultSystemBus;
}

RealtimeKit::RealtimeKit(int callTimeoutMs) : m_callTimeoutMs(callTimeoutMs) {
  // The calls come from two threads, one after the other.
  dbus_threads_init_default();
}

RealtimeKit::~RealtimeKit() = default;

SessionBus* RealtimeKit::Bus() {
  // A failed open leaves m_bus null, so the next call tries again.
  if (!m_bus) m_bus = SessionBus::OpenAddress(SystemBusAddress(), m_callTimeoutMs);
  return m_bus.get();
}

std::optional<platform::RealtimeBroker::Limits> RealtimeKit::CurrentLimits() {
  SessionBus* bus = Bus();
  if (!bus) return std::nullopt;
  const auto property = [&](const char* name) -> std::optional<std::int64_t> {
    Message call = NewCall(kService, kPath, kProperties, "Get");
    if (!call) return std::nullopt;
    // libdbus takes a string as the address of a char pointer, so the array needs a pointer
    // variable.
    const char* interface = kInterface;
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    return IntegerOf(Send(bus->Get(), call, m_callTimeoutMs));
  };
  // This read doubles as the probe: with a 1500 ms timeout a silent service costs one wait here
  // instead of three.
  const std::optional<std::int64_t> priority = property("MaxRealtimePriority");
  if (!priority) return std::nullopt;  // not there (or not answering): nothing more to ask
  const std::optional<std::int64_t> nice = property("MinNiceLevel");
  const std::optional<std::int64_t> rtTime = property("RTTimeUSecMax");
  // A priority of -1 would become 4294967295 in the unsigned cast; a negative nice level is an
  // ordinary value and passes.
  if (!nice || !rtTime || *priority < 0) return std::nullopt;
  return Limits{static_cast<std::uint32_t>(*priority), static_cast<std::int32_t>(*nice), *rtTime};
}

bool RealtimeKit::Call(const char* method, std::uint64_t tid, int type, const void* value,
                       std::string& failure) {
  SessionBus* bus = Bus();
  if (!bus) {
    failure = "no system bus";
    return false;
  }
  Message call = NewCall(kService, kPath, kInterface, method);
  if (!call) {
    failure = "no memory for the call";
    return false;
  }
  const dbus_uint64_t thread = tid;
  // `value` must point to a variable of exactly the D-Bus type that `type` names, since libdbus
  // reads it through an untyped pointer.
  dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &thread, type, value, DBUS_TYPE_INVALID);
  Error error;
  // The reply's contents are not looked at: an error reply comes back from Send as null, so a
  // message means success.
  if (Send(bus->Get(), call, m_callTimeoutMs, &error)) return true;
  failure = error.IsSet() ? error.Text() : "no answer";
  return false;
}

bool RealtimeKit::MakeThreadRealtime(std::uint64_t tid, std::uint32_t priority,
                                     std::string& failure) {
  const dbus_uint32_t value = priority;
  return Call("MakeThreadRealtime", tid, DBUS_TYPE_UINT32, &value, failure);
}

bool RealtimeKit::MakeThreadHighPriority(std::uint64_t tid, std::int32_t nice,
                                         std::string& failure) {
  const dbus_int32_t value = nice;
  return Call("MakeThreadHighPriority", tid, DBUS_TYPE_INT32, &value, failure);
}

}  // namespace varnel::dbus
