#pragma once
// Keeping the screen awake through the desktop's services on the session bus:
// the freedesktop screen saver (KDE, XFCE, LXQt, ...), GNOME's session
// manager and the desktop portal. Every one that is present is asked, and
// every one that agreed is released again.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/idle_inhibitor.h"

struct DBusConnection;

namespace varnel::dbus {

class DBusIdleInhibitor final : public platform::IdleInhibitor {
 public:
  // Long enough for a busy desktop to answer, short enough that a service
  // that hangs does not freeze the window's thread for long.
  static constexpr int kDefaultCallTimeoutMs = 1500;

  // `applicationName` names the program in the desktop's list of inhibitors.
  explicit DBusIdleInhibitor(std::string applicationName,
                             int callTimeoutMs = kDefaultCallTimeoutMs);
  ~DBusIdleInhibitor() override;
  DBusIdleInhibitor(const DBusIdleInhibitor&) = delete;
  DBusIdleInhibitor& operator=(const DBusIdleInhibitor&) = delete;

  // Opens a private connection to the session bus for the inhibition and
  // closes it in Release. No bus, or no service, is no error.
  void Inhibit(const std::string& reason) override;
  void Release() override;
  // Whether any of the services agreed.
  bool Held() const override;

 private:
  std::string m_applicationName;
  int m_callTimeoutMs;
  DBusConnection* m_connection = nullptr;
  std::optional<std::uint32_t> m_screenSaverCookie;
  std::optional<std::uint32_t> m_gnomeCookie;
  std::string m_portalRequest;
};

// The session bus the program connects to: $DBUS_SESSION_BUS_ADDRESS (less
// any autolaunch entry), else $XDG_RUNTIME_DIR/bus when that socket exists;
// empty when there is none. Never a bus to be started: libdbus would fork a
// launcher for it, which outlives the program.
std::string SessionBusAddress();

}  // namespace varnel::dbus
