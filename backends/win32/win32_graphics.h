#pragma once
// The session display's graphics services on Windows: the monitors as
// adapters with their modes (EnumDisplaySettingsW), and every device showing
// its frames in its window through a GdiPresenter.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/window_system.h"
#include "renderer/presenter_link.h"

namespace varnel::win32 {

// The pixel format of a display mode of so many bits a pixel: 32 is
// X8R8G8B8, 16 R5G6B5; Unknown for the others.
platform::PixelFormat FormatOfDepth(std::uint32_t bitsPerPixel);

// The monitors attached to the desktop, the primary one first (the device's
// adapter 0), each with its modes as the device sees them: those Windows
// lists (EnumDisplaySettingsW), and 800x600 in the desktop's format (see
// ModesOffered).
std::vector<std::vector<platform::DisplayMode>> MonitorModes();

class Win32GraphicsServices {
 public:
  // Made and used on the thread of the windows' message loop;
  // CancelPresents may come from any thread.
  Win32GraphicsServices(platform::WindowSystem& system, platform::PostToUi post);
  ~Win32GraphicsServices();
  Win32GraphicsServices(const Win32GraphicsServices&) = delete;
  Win32GraphicsServices& operator=(const Win32GraphicsServices&) = delete;

  // Null when no monitor is reported.
  std::unique_ptr<platform::Graphics> CreateGraphics();

  // Forwarded to the presenter of the device made last, while it exists.
  void CancelPresents() { m_link->CancelPresents(); }
  void SetDisplayLost(bool lost) { m_link->SetDisplayLost(lost); }

 private:
  platform::WindowSystem& m_system;
  platform::PostToUi m_post;
  std::shared_ptr<renderer::PresenterLink> m_link;
};

}  // namespace varnel::win32
