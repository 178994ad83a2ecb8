#include "backends/x11/x_dpms.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
// clang-format on

#include <utility>

#include "backends/x11/x_display.h"

namespace varnel::x11 {

namespace {

class XDpmsSwitch final : public DpmsSwitch {
 public:
  std::optional<bool> Enabled() override {
    Display* display = Usable();
    if (!display) return std::nullopt;
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return std::nullopt;
    return enabled != False;
  }

  void SetEnabled(bool enabled) override {
    Display* display = Usable();
    if (!display) return;
    if (enabled) {
      DPMSEnable(display);
    } else {
      DPMSDisable(display);
    }
    // Synced, so that the server has it before the session's first frame.
    XSync(display, False);
  }

 private:
  // The connection when its server has the extension: a request of an
  // unknown extension would end the process through Xlib's error handler.
  Display* Usable() {
    Display* display = m_display.Get();
    if (!display) return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    return DPMSQueryExtension(display, &eventBase, &errorBase) ? display : nullptr;
  }

  XDisplayConnection m_display;
};

}  // namespace

std::unique_ptr<DpmsSwitch> MakeXDpmsSwitch() { return std::make_unique<XDpmsSwitch>(); }

DpmsInhibitor::DpmsInhibitor(std::unique_ptr<DpmsSwitch> power) : m_power(std::move(power)) {}

DpmsInhibitor::~DpmsInhibitor() { Release(); }

void DpmsInhibitor::Inhibit(const std::string&) {
  if (m_switchedOff || m_power->Enabled() != true) return;
  m_power->SetEnabled(false);
  m_switchedOff = true;
}

void DpmsInhibitor::Release() {
  if (std::exchange(m_switchedOff, false)) m_power->SetEnabled(true);
}

}  // namespace varnel::x11
