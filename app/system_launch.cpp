#include "app/system_launch.h"

#include <utility>

#include "backends/sdl/sdl_window_system.h"

namespace varnel::app {

namespace {

LaunchSystem LinuxLaunchSystem(std::unique_ptr<platform::IdleInhibitor> idle,
                               x11::X11ScreenSaver& screenSaver, SystemSessionServices& session) {
  LaunchSystem system;
  system.idle = std::move(idle);
  // The X timeout governs only an X desktop; natively on Wayland it reads as
  // off, so the launch neither sets nor restores it.
  system.screenSaverTimeout = [&screenSaver] {
    return sdl::SdlWindowsOnX11() ? screenSaver.Timeout() : 0;
  };
  system.setScreenSaverTimeout = [&screenSaver](int seconds) { screenSaver.SetTimeout(seconds); };
  system.displayServices = [&session](std::function<void()> repaintMainWindow) {
    return session.ForDisplay(std::move(repaintMainWindow));
  };
  return system;
}

}  // namespace

SystemLaunchHost::SystemLaunchHost(toolkit::Application& app, windows::MainWindow& mainForm,
                                   std::filesystem::path dataFolder,
                                   std::unique_ptr<platform::IdleInhibitor> idle)
    : m_session(app),
      m_files(app, mainForm),
      m_launch(app, mainForm, std::move(dataFolder),
               LinuxLaunchSystem(std::move(idle), m_screenSaver, m_session)) {}

}  // namespace varnel::app
