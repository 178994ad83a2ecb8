#pragma once
// The session launch's services on this system: the display window on the
// system's timers and graphics with the screen kept awake while it shows,
// the X screen-saver timeout, and Add's file chooser.

#include <filesystem>
#include <memory>

#include "app/program.h"
#include "app/session_launch.h"
#include "app/session_services.h"
#include "app/system_file_commands.h"
#include "backends/x11/x_screen_saver.h"
#include "platform/idle_inhibitor.h"
#include "windows/main_window.h"

namespace varnel::app {

class SystemLaunchHost final : public LaunchHost {
 public:
  // Fills the main window's launch services (SessionLaunch) and its
  // file-command services as well; `idle` keeps the screen awake while a
  // session's display is shown.
  SystemLaunchHost(toolkit::Application& app, windows::MainWindow& mainForm,
                   std::filesystem::path dataFolder, std::unique_ptr<platform::IdleInhibitor> idle);
  SystemLaunchHost(const SystemLaunchHost&) = delete;
  SystemLaunchHost& operator=(const SystemLaunchHost&) = delete;

 private:
  SystemSessionServices m_session;
  x11::X11ScreenSaver m_screenSaver;
  SystemFileCommands m_files;
  // Last, so that the display goes before the services it runs on.
  SessionLaunch m_launch;
};

}  // namespace varnel::app
