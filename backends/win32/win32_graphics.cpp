/*
 * Lists the display modes of each monitor on the desktop and builds the software graphics object
 * from them. CreateGraphics reads the modes afresh and passes them on together with a factory,
 * which later makes a GDI presenter for a window. Each presenter is wrapped with the one link that
 * the services object shares, and that link is how cancelling and display loss reach it. Without
 * any modes no graphics object is made.
 */
#include "backends/win32/win32_graphics.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "backends/win32/gdi_presenter.h"
#include "backends/win32/win32_window_system.h"
#include "renderer/software_device.h"

// After the project's headers, whose names (CreateWindow) its macros would
// rename.
#include <windows.h>

namespace varnel::win32 {

using platform::DisplayMode;
using platform::PixelFormat;

namespace {

DisplayMode FromDevMode(const DEVMODEW& mode) {
  DisplayMode result;
  result.width = mode.dmPelsWidth;
  result.height = mode.dmPelsHeight;
  // 0 and 1 stand for the hardware's default rate, which is not told.
  result.refreshRate = mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
  // A depth other than 32 or 16 gives Unknown, but the mode is not dropped here; it still goes to
  // ModesOffered.
  result.format = FormatOfDepth(mode.dmBitsPerPel);
  return result;
}

bool SameMode(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
         a.format == b.format;
}

std::vector<DisplayMode> ModesOf(const wchar_t* device) {
  std::vector<DisplayMode> real;
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  for (DWORD index = 0; EnumDisplaySettingsW(device, index, &mode); ++index) {
    const DisplayMode found = FromDevMode(mode);
    // Windows lists a mode once for each way of stretching or turning it;
    // the device tells them apart by size, rate and format only.
    if (std::none_of(real.begin(), real.end(),
                     [&](const DisplayMode& m) { return SameMode(m, found); })) {
      real.push_back(found);
    }
    // The structure is cleared for each call so that no field of the previous mode carries over;
    // dmSize must be set again, as the call relies on it.
    mode = DEVMODEW{};
    mode.dmSize = sizeof(mode);
  }
  // Stays default-constructed when the current settings cannot be read, and is handed to
  // ModesOffered in that state.
  DisplayMode desktop;
  DEVMODEW current{};
  current.dmSize = sizeof(current);
  if (EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &current)) {
    desktop = FromDevMode(current);
    // The current mode need not be among the enumerated ones; it is then added at the end.
    if (std::none_of(real.begin(), real.end(),
                     [&](const DisplayMode& m) { return SameMode(m, desktop); })) {
      real.push_back(desktop);
    }
  }
  return renderer::ModesOffered(real, desktop);
}

}  // namespace

PixelFormat FormatOfDepth(std::uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 32: return PixelFormat::X8R8G8B8;
    case 16: return PixelFormat::R5G6B5;
    default: return PixelFormat::Unknown;
  }
}

std::vector<std::vector<DisplayMode>> MonitorModes() {
  std::vector<std::vector<DisplayMode>> adapters;
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &device, 0); ++index) {
    // Adapters without a part in the desktop are skipped, and so is a monitor whose mode list
    // comes out empty. An index in the result is therefore not the index Windows uses.
    if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      std::vector<DisplayMode> modes = ModesOf(device.DeviceName);
      if (!modes.empty()) {
        const bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        // The primary goes to the front, the others keep the order Windows lists them in: B, A
        // (primary), C becomes A, B, C.
        adapters.insert(primary ? adapters.begin() : adapters.end(), std::move(modes));
      }
    }
    device = DISPLAY_DEVICEW{};
    device.cb = sizeof(device);
  }
  if (adapters.empty()) {
    // No device listed: the modes of the display the desktop is on.
    std::vector<DisplayMode> modes = ModesOf(nullptr);
    if (!modes.empty()) adapters.push_back(std::move(modes));
  }
  return adapters;
}

Win32GraphicsServices::Win32GraphicsServices(platform::WindowSystem& system,
                                             platform::PostToUi post)
    : m_system(system),
      m_post(std::move(post)),
      m_link(std::make_shared<renderer::PresenterLink>()) {}

Win32GraphicsServices::~Win32GraphicsServices() = default;

std::unique_ptr<platform::Graphics> Win32GraphicsServices::CreateGraphics() {
  // The list is a snapshot: a monitor attached later is seen only by the next call.
  std::vector<std::vector<DisplayMode>> adapters = MonitorModes();
  if (adapters.empty()) return nullptr;
  // `post` and `link` are copied into the factory, so it does not depend on this object staying
  // alive. The window system is held by reference and must outlive the factory and whatever uses
  // it.
  renderer::PresenterFactory factory = [&system = m_system, post = m_post, link = m_link](
                                           platform::NativeWindow* window,
                                           const platform::PresentParameters& parameters)
      -> std::unique_ptr<platform::FramePresenter> {
    // Only a window with an HWND behind it can be drawn into.
    if (window == nullptr || WindowHandleOf(window) == nullptr) return nullptr;
    // Every presenter made here is given the same link, also across several CreateGraphics calls.
    return renderer::PresenterLink::Linked(
        std::make_unique<GdiPresenter>(window, system, post, parameters.refreshRate), link);
  };
  return std::make_unique<renderer::SoftwareGraphics>(std::move(adapters), std::move(factory));
}

}  // namespace varnel::win32
