#include "app/desktop_window_system.h"

#include "backends/ttf/ttf_font_provider.h"
#include "backends/x11/x_bell.h"
#include "backends/x11/x_errors.h"
#include "backends/x11/x_window_place.h"

namespace varnel {

std::unique_ptr<platform::SdlWindowSystem> MakeDesktopWindowSystem() {
  // Before SDL opens its connection, so that no X error can end the program.
  platform::ReportXErrorsInsteadOfEnding();
  platform::SdlWindowSystem::Parts parts;
  parts.fonts = std::make_unique<platform::PreparedTtfFonts>();
  parts.ringBell = [bell = std::make_shared<platform::X11Bell>()] { bell->Ring(); };
  parts.placeOfXWindow = [place = std::make_shared<platform::XWindowPlace>()](unsigned long x) {
    return place->TopLeft(x);
  };
  return std::make_unique<platform::SdlWindowSystem>(std::move(parts));
}

}  // namespace varnel
