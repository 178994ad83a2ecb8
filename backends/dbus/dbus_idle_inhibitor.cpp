#include "backends/dbus/dbus_idle_inhibitor.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "backends/dbus/dbus_calls.h"

namespace varnel::dbus {

namespace {

struct Service {
  const char* name;
  const char* path;
  const char* interface;
};

constexpr Service kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver"};
constexpr Service kGnomeSession{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                "org.gnome.SessionManager"};
constexpr Service kPortal{"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                          "org.freedesktop.portal.Inhibit"};
constexpr const char* kPortalRequestInterface = "org.freedesktop.portal.Request";

// GNOME's and the portal's flag for "the session is idle".
constexpr dbus_uint32_t kIdleFlag = 8;

Message NewCall(const Service& service, const char* path, const char* interface,
                const char* method) {
  Message call(dbus_message_new_method_call(service.name, path, interface, method));
  // A service that is not running stays so: activating one can take
  // seconds, and the window's thread waits for the answer.
  if (call) dbus_message_set_auto_start(call.get(), FALSE);
  return call;
}

std::optional<dbus_uint32_t> CookieOf(const Message& reply) {
  if (!reply) return std::nullopt;
  Error error;
  dbus_uint32_t cookie = 0;
  if (!dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_UINT32, &cookie,
                             DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  return cookie;
}

bool IsSocket(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

std::string SessionBusAddress() {
  if (const char* variable = std::getenv("DBUS_SESSION_BUS_ADDRESS"); variable && *variable) {
    // Entries are tried in order; an autolaunch entry would start a bus.
    std::string address;
    std::string_view rest = variable;
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      const std::string_view entry = rest.substr(0, end);
      if (!entry.empty() && !entry.starts_with("autolaunch:")) {
        if (!address.empty()) address += ';';
        address += entry;
      }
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

DBusIdleInhibitor::DBusIdleInhibitor(std::string applicationName, int callTimeoutMs)
    : m_applicationName(std::move(applicationName)), m_callTimeoutMs(callTimeoutMs) {}

DBusIdleInhibitor::~DBusIdleInhibitor() { Release(); }

void DBusIdleInhibitor::Inhibit(const std::string& reason) {
  if (m_connection) return;
  const std::string address = SessionBusAddress();
  if (address.empty()) return;
  m_connection = OpenBus(address, m_callTimeoutMs);
  if (!m_connection) return;

  const char* application = m_applicationName.c_str();
  const char* why = reason.c_str();

  Message screenSaver = NewCall(kScreenSaver, kScreenSaver.path, kScreenSaver.interface, "Inhibit");
  if (screenSaver) {
    dbus_message_append_args(screenSaver.get(), DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING,
                             &why, DBUS_TYPE_INVALID);
    m_screenSaverCookie = CookieOf(Send(m_connection, screenSaver, m_callTimeoutMs));
  }

  Message gnome = NewCall(kGnomeSession, kGnomeSession.path, kGnomeSession.interface, "Inhibit");
  if (gnome) {
    // No toplevel window: the inhibition is the program's, not a window's.
    const dbus_uint32_t window = 0;
    dbus_message_append_args(gnome.get(), DBUS_TYPE_STRING, &application, DBUS_TYPE_UINT32, &window,
                             DBUS_TYPE_STRING, &why, DBUS_TYPE_UINT32, &kIdleFlag,
                             DBUS_TYPE_INVALID);
    m_gnomeCookie = CookieOf(Send(m_connection, gnome, m_callTimeoutMs));
  }

  Message portal = NewCall(kPortal, kPortal.path, kPortal.interface, "Inhibit");
  if (portal) {
    const char* noWindow = "";
    const char* reasonKey = "reason";
    DBusMessageIter arguments;
    DBusMessageIter options;
    DBusMessageIter entry;
    DBusMessageIter value;
    dbus_message_iter_init_append(portal.get(), &arguments);
    const bool built =
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &noWindow) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &kIdleFlag) &&
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options) &&
        dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &reasonKey) &&
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value) &&
        dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &why) &&
        dbus_message_iter_close_container(&entry, &value) &&
        dbus_message_iter_close_container(&options, &entry) &&
        dbus_message_iter_close_container(&arguments, &options);
    if (built) {
      const Message reply = Send(m_connection, portal, m_callTimeoutMs);
      Error error;
      const char* request = nullptr;
      if (reply && dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_OBJECT_PATH, &request,
                                         DBUS_TYPE_INVALID)) {
        m_portalRequest = request;
      }
    }
  }
}

bool DBusIdleInhibitor::Held() const {
  return m_screenSaverCookie || m_gnomeCookie || !m_portalRequest.empty();
}

void DBusIdleInhibitor::Release() {
  if (!m_connection) return;
  // Each answered before the next, so that the services have seen every
  // release before the connection closes.
  if (const auto cookie = std::exchange(m_screenSaverCookie, std::nullopt)) {
    Message call = NewCall(kScreenSaver, kScreenSaver.path, kScreenSaver.interface, "UnInhibit");
    if (call) {
      dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &*cookie, DBUS_TYPE_INVALID);
      Send(m_connection, call, m_callTimeoutMs);
    }
  }
  if (const auto cookie = std::exchange(m_gnomeCookie, std::nullopt)) {
    Message call = NewCall(kGnomeSession, kGnomeSession.path, kGnomeSession.interface, "Uninhibit");
    if (call) {
      dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &*cookie, DBUS_TYPE_INVALID);
      Send(m_connection, call, m_callTimeoutMs);
    }
  }
  if (const std::string request = std::exchange(m_portalRequest, {}); !request.empty()) {
    Send(m_connection, NewCall(kPortal, request.c_str(), kPortalRequestInterface, "Close"),
         m_callTimeoutMs);
  }
  CloseBus(m_connection);
  m_connection = nullptr;
}

}  // namespace varnel::dbus
