#pragma once
// The X server's display power management (what `xset dpms` sets): the
// monitor's standby and power-off, which its own timers start whatever the
// screen saver does. Off while the screen is to stay awake, and back on
// afterwards only if it was on before.

#include <memory>
#include <optional>
#include <string>

#include "platform/idle_inhibitor.h"

namespace varnel::x11 {

// The server's DPMS switch.
class DpmsSwitch {
 public:
  virtual ~DpmsSwitch() = default;
  // Whether DPMS is on; nullopt when there is none to switch (no display,
  // or a server without the extension).
  virtual std::optional<bool> Enabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The switch of $DISPLAY's server, over a connection of its own.
std::unique_ptr<DpmsSwitch> MakeXDpmsSwitch();

class DpmsInhibitor final : public platform::IdleInhibitor {
 public:
  explicit DpmsInhibitor(std::unique_ptr<DpmsSwitch> power = MakeXDpmsSwitch());
  ~DpmsInhibitor() override;
  DpmsInhibitor(const DpmsInhibitor&) = delete;
  DpmsInhibitor& operator=(const DpmsInhibitor&) = delete;

  // The reason is for desktops that list inhibitors; X has no such list.
  void Inhibit(const std::string& reason) override;
  void Release() override;
  // Whether DPMS is switched off for the inhibition; not when it was off
  // already.
  bool Held() const override { return m_switchedOff; }

 private:
  std::unique_ptr<DpmsSwitch> m_power;
  // Whether Inhibit switched DPMS off, and Release is to switch it on.
  bool m_switchedOff = false;
};

}  // namespace varnel::x11
