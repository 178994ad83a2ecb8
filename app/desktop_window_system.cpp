/*
 * Assembles the SDL window system from fonts, bell, window placement and the OpenGL choice, and
 * supplies the desktop services that differ between X11 and native Wayland. The X error handler
 * goes in first, then the parts are filled, mostly with callbacks, and moved into the window
 * system. The scale object and the two per-window factories ask which display SDL's windows are on
 * each time they are called, and take their branch from that.
 */
#include "app/desktop_window_system.h"

#include <cstdlib>

#include "app/gpu_probe_services.h"
#include "app/present_path.h"
#include "backends/sdl/sdl_native_window.h"
#include "backends/ttf/ttf_font_provider.h"
#include "backends/wayland/wayland_presentation.h"
#include "backends/x11/x_bell.h"
#include "backends/x11/x_errors.h"
#include "backends/x11/x_resources.h"
#include "backends/x11/x_window_pictures.h"
#include "backends/x11/x_window_place.h"
#include "platform/kept_gpu_probe.h"
#include "platform/process.h"

namespace varnel::app {

std::unique_ptr<sdl::SdlWindowSystem> MakeDesktopWindowSystem(
    const std::filesystem::path& iniPath) {
  // Before SDL opens its connection, so that no X error can end the program.
  x11::ReportXErrorsInsteadOfEnding();
  sdl::SdlWindowSystem::Parts parts;
  parts.fonts = std::make_unique<ttf::PreparedTtfFonts>();
  // The shared_ptr keeps the lambda copyable, and copies of it ring the same bell.
  parts.ringBell = [bell = std::make_shared<x11::X11Bell>()] { bell->Ring(); };
  parts.placeOfXWindow = [place = std::make_shared<x11::XWindowPlace>()](unsigned long x) {
    return place->TopLeft(x);
  };
  // Decided when the first session's window is made, never at start-up:
  // the probe may take the helper's time. The helper lies beside the
  // executable (the program's or the display check's, in the same folder).
  const auto probe = [] {
    // Built inside the lambda, so the current display and the cache path are read when the probe
    // runs, not while the window system is still being assembled.
    return platform::ProbeGpuAside(
        SystemGpuProbeServices(platform::ExecutableFolder() / kGlProbeHelper, KeptGpuProbeFile()));
  };
  // The choice object keeps its first decision, so later calls and copies of this callback get the
  // same answer without a second probe.
  parts.openGlForFrameWindows = [choice = std::make_shared<PresentPathChoice>(iniPath, probe)] {
    return choice->Gpu();
  };
  return std::make_unique<sdl::SdlWindowSystem>(std::move(parts));
}

namespace {

class SdlDesktopScale final : public platform::DesktopScale {
 public:
  explicit SdlDesktopScale(const sdl::SdlWindowSystem& system) : m_system(system) {}
  int Factor() override {
    platform::DesktopScaleFacts facts;
    // On native Wayland the output's scale is the one fact filled in; GDK_SCALE and Xft.dpi are
    // not looked at.
    if (!sdl::SdlWindowsOnX11()) {
      facts.outputScale = m_system.PixelsPerPoint();
      return platform::DesktopScaleFrom(facts);
    }
    if (const char* gdk = std::getenv("GDK_SCALE")) facts.gdkScale = gdk;
    facts.xftDpi = x11::XftDpi();
    return platform::DesktopScaleFrom(facts);
  }

 private:
  // Not owned: the window system must outlive this object.
  const sdl::SdlWindowSystem& m_system;
};

}  // namespace

std::unique_ptr<platform::DesktopScale> MakeDesktopScale(const sdl::SdlWindowSystem& system) {
  return std::make_unique<SdlDesktopScale>(system);
}

std::unique_ptr<platform::ServerPictures> DesktopServerPictures(platform::NativeWindow* window) {
  if (!sdl::SdlWindowsOnX11()) return nullptr;
  const unsigned long xWindow = sdl::X11WindowOf(sdl::SdlWindowOf(window));
  // An id of 0 stands for no X window, and the caller then gets null as it does off X11.
  return xWindow != 0 ? x11::OpenXWindowPictures(xWindow) : nullptr;
}

std::unique_ptr<platform::ScreenFeedback> DesktopScreenFeedback(platform::NativeWindow* window) {
  if (sdl::SdlWindowsOnX11()) return nullptr;
  const sdl::WaylandSurface surface = sdl::WaylandSurfaceOf(sdl::SdlWindowOf(window));
  return wayland::OpenWaylandPresentation(surface.display, surface.surface);
}

}  // namespace varnel::app
