/*
 * Asks three desktop services in turn to keep the session from going idle, and remembers what each
 * one gave back: a cookie from the screen saver and from GNOME, a request path from the portal.
 * Release uses these to undo exactly the inhibitions that were granted. One bus connection spans
 * the whole time from Inhibit to Release, and its presence marks the object as in use.
 */
#include "backends/dbus/dbus_idle_inhibitor.h"

#include <optional>
#include <utility>

#include "backends/dbus/dbus_message.h"

namespace varnel::dbus {

namespace {

// Where a service is reached: its bus name, its object and the interface called there.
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

// Path and interface are given apart from the service because the portal's inhibition is closed at
// the request's own path, through another interface.
Message NewCall(const Service& service, const char* path, const char* interface,
                const char* method) {
  return dbus::NewCall(service.name, path, interface, method);
}

// Empty for a missing reply or one of another type. A cookie of 0 is a valid value and stays
// distinct from having none.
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

}  // namespace

DBusIdleInhibitor::DBusIdleInhibitor(std::string applicationName, int callTimeoutMs)
    : m_applicationName(std::move(applicationName)), m_callTimeoutMs(callTimeoutMs) {}

DBusIdleInhibitor::~DBusIdleInhibitor() { Release(); }

void DBusIdleInhibitor::Inhibit(const std::string& reason) {
  // While the connection is open a second call does nothing, even if no service agreed the first
  // time; the first reason stays until Release.
  if (m_bus) return;
  m_bus = SessionBus::Open(m_callTimeoutMs);
  if (!m_bus) return;
  DBusConnection* connection = m_bus->Get();

  // libdbus takes strings by the address of a pointer, hence these named variables.
  const char* application = m_applicationName.c_str();
  const char* why = reason.c_str();

  // The calls run one after another, each waiting up to the limit: at the default 1500 ms, three
  // silent services hold the thread for 4.5 s. A service that fails leaves its cookie empty and
  // the next is still asked.
  Message screenSaver = NewCall(kScreenSaver, kScreenSaver.path, kScreenSaver.interface, "Inhibit");
  if (screenSaver) {
    dbus_message_append_args(screenSaver.get(), DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING,
                             &why, DBUS_TYPE_INVALID);
    m_screenSaverCookie = CookieOf(Send(connection, screenSaver, m_callTimeoutMs));
  }

  Message gnome = NewCall(kGnomeSession, kGnomeSession.path, kGnomeSession.interface, "Inhibit");
  if (gnome) {
    // No toplevel window: the inhibition is the program's, not a window's.
    const dbus_uint32_t window = 0;
    dbus_message_append_args(gnome.get(), DBUS_TYPE_STRING, &application, DBUS_TYPE_UINT32, &window,
                             DBUS_TYPE_STRING, &why, DBUS_TYPE_UINT32, &kIdleFlag,
                             DBUS_TYPE_INVALID);
    m_gnomeCookie = CookieOf(Send(connection, gnome, m_callTimeoutMs));
  }

  Message portal = NewCall(kPortal, kPortal.path, kPortal.interface, "Inhibit");
  if (portal) {
    MessageWriter arguments(portal.get());
    arguments.String("").Uint32(kIdleFlag).Open(DBUS_TYPE_ARRAY, "{sv}");
    arguments.Option("reason", "s").String(reason).EndOption().Close();
    if (arguments.Ok()) {
      const Message reply = Send(connection, portal, m_callTimeoutMs);
      Error error;
      const char* request = nullptr;
      if (reply && dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_OBJECT_PATH, &request,
                                         DBUS_TYPE_INVALID)) {
        // Copied, because `request` points into the reply, which is freed at the end of this
        // block.
        m_portalRequest = request;
      }
    }
  }
}

bool DBusIdleInhibitor::Held() const {
  return m_screenSaverCookie || m_gnomeCookie || !m_portalRequest.empty();
}

// Each cookie is taken out of its member before its call is sent, so a second Release sends
// nothing, whatever the services answered. Failures are ignored.
void DBusIdleInhibitor::Release() {
  if (!m_bus) return;
  DBusConnection* connection = m_bus->Get();
  // Each answered before the next, so that the services have seen every
  // release before the connection closes.
  if (const auto cookie = std::exchange(m_screenSaverCookie, std::nullopt)) {
    Message call = NewCall(kScreenSaver, kScreenSaver.path, kScreenSaver.interface, "UnInhibit");
    if (call) {
      dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &*cookie, DBUS_TYPE_INVALID);
      Send(connection, call, m_callTimeoutMs);
    }
  }
  if (const auto cookie = std::exchange(m_gnomeCookie, std::nullopt)) {
    // D-Bus method names are case-sensitive: GNOME's is "Uninhibit", the screen saver's
    // "UnInhibit".
    Message call = NewCall(kGnomeSession, kGnomeSession.path, kGnomeSession.interface, "Uninhibit");
    if (call) {
      dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &*cookie, DBUS_TYPE_INVALID);
      Send(connection, call, m_callTimeoutMs);
    }
  }
  // The portal gives no cookie; closing the request object ends the inhibition.
  if (const std::string request = std::exchange(m_portalRequest, {}); !request.empty()) {
    Send(connection, NewCall(kPortal, request.c_str(), kPortalRequestInterface, "Close"),
         m_callTimeoutMs);
  }
  // Last, since the calls above use the connection; with it gone, Inhibit can start afresh.
  m_bus.reset();
}

}  // namespace varnel::dbus
