#include "app/idle_inhibition.h"

#include <string>
#include <utility>
#include <vector>

#include "backends/dbus/dbus_idle_inhibitor.h"
#include "backends/sway/sway_idle_inhibitor.h"
#include "backends/x11/x_dpms.h"

namespace varnel::app {

namespace {

// The compositor's idle inhibition, which only SDL's Wayland driver reaches.
// SDL asks the desktop's D-Bus screen saver first, and the compositor only
// without one: so it is asked only when the program's own D-Bus requests got
// nothing, and no service holds two inhibitions of the program.
class WaylandIdleInhibitor final : public platform::IdleInhibitor {
 public:
  explicit WaylandIdleInhibitor(sdl::SdlWindowSystem& system) : m_system(system) {}
  ~WaylandIdleInhibitor() override { Release(); }
  WaylandIdleInhibitor(const WaylandIdleInhibitor&) = delete;
  WaylandIdleInhibitor& operator=(const WaylandIdleInhibitor&) = delete;

  void Inhibit(const std::string&) override {
    if (std::exchange(m_held, true)) return;
    m_system.KeepScreenAwakeOnWayland(true);
  }
  void Release() override {
    if (!std::exchange(m_held, false)) return;
    m_system.KeepScreenAwakeOnWayland(false);
  }
  bool Held() const override { return m_held; }

 private:
  sdl::SdlWindowSystem& m_system;
  bool m_held = false;
};

}  // namespace

std::unique_ptr<platform::IdleInhibitor> MakeDesktopIdleInhibitor(sdl::SdlWindowSystem& system) {
  std::vector<std::unique_ptr<platform::IdleInhibitor>> members;
  // sway answers its own socket for programs on Xwayland and natively alike,
  // so SDL's request, one more inhibition of the same compositor, is left
  // for compositors without one.
  members.push_back(std::make_unique<platform::FallbackIdleInhibitor>(
      std::make_unique<dbus::DBusIdleInhibitor>(kIdleApplicationName),
      std::make_unique<platform::FallbackIdleInhibitor>(
          std::make_unique<sway::SwayIdleInhibitor>(),
          std::make_unique<WaylandIdleInhibitor>(system))));
  members.push_back(std::make_unique<x11::DpmsInhibitor>());
  return std::make_unique<platform::IdleInhibitorGroup>(std::move(members));
}

}  // namespace varnel::app
