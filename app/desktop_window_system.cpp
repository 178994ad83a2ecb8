#include "app/desktop_window_system.h"

#include "app/present_path.h"
#include "backends/sdl/gl_probe.h"
#include "backends/sdl/sdl_x11_window.h"
#include "backends/ttf/ttf_font_provider.h"
#include "backends/x11/x_bell.h"
#include "backends/x11/x_errors.h"
#include "backends/x11/x_window_pictures.h"
#include "backends/x11/x_window_place.h"

namespace varnel {

std::unique_ptr<platform::SdlWindowSystem> MakeDesktopWindowSystem(
    const std::filesystem::path& iniPath) {
  // Before SDL opens its connection, so that no X error can end the program.
  platform::ReportXErrorsInsteadOfEnding();
  platform::SdlWindowSystem::Parts parts;
  parts.fonts = std::make_unique<platform::PreparedTtfFonts>();
  parts.ringBell = [bell = std::make_shared<platform::X11Bell>()] { bell->Ring(); };
  parts.placeOfXWindow = [place = std::make_shared<platform::XWindowPlace>()](unsigned long x) {
    return place->TopLeft(x);
  };
  // Decided when the first session's window is made, never at start-up:
  // the probe loads the GL driver.
  parts.openGlForFrameWindows = [choice = std::make_shared<PresentPathChoice>(
                                     iniPath, platform::ProbeGpu)] { return choice->Gpu(); };
  return std::make_unique<platform::SdlWindowSystem>(std::move(parts));
}

std::unique_ptr<platform::ServerPictures> DesktopServerPictures(platform::NativeWindow* window) {
  if (!platform::SdlWindowsOnX11()) return nullptr;
  const unsigned long xWindow = platform::X11WindowOf(platform::SdlWindowOf(window));
  return xWindow != 0 ? platform::OpenXWindowPictures(xWindow) : nullptr;
}

}  // namespace varnel
