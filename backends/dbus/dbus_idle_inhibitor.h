#pragma once
// Keeping the screen awake through the desktop's services on the session bus:
// the freedesktop screen saver (KDE, XFCE, LXQt, ...), GNOME's session
// manager and the desktop portal. Every one that is present is asked, and
// every one that agreed is released again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backends/dbus/session_bus.h"
#include "platform/idle_inhibitor.h"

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
  std::unique_ptr<SessionBus> m_bus;
  std::optional<std::uint32_t> m_screenSaverCookie;
  std::optional<std::uint32_t> m_gnomeCookie;
  std::string m_portalRequest;
};

}  // namespace varnel::dbus
