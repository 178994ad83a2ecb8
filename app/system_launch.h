#pragma once
// The session launch's services on this system: the splash window, the code
// image drawn with the window system's fonts, the display window on the
// system's timers and graphics with the screen kept awake while it shows,
// the X screen-saver timeout and the clock.

#include <filesystem>
#include <memory>

#include "app/program.h"
#include "app/session_services.h"
#include "app/system_file_commands.h"
#include "backends/x11/x_screen_saver.h"
#include "platform/idle_inhibitor.h"
#include "windows/main_window.h"
#include "windows/time_shift_splash.h"

namespace varnel {

// Beside the ini file: one line per session with its timing.
inline constexpr char kSessionLogName[] = "sessions.jsonl";

class SystemLaunchHost final : public LaunchHost {
 public:
  // Creates the splash window (after the main window, which must stay the
  // application's main form) and fills the main window's launch services,
  // and its file-command services as well. The code image is written into
  // `dataFolder`; `idle` keeps the screen awake while a session's display
  // is shown.
  SystemLaunchHost(platform::Application& app, MainWindow& mainForm,
                   std::filesystem::path dataFolder, std::unique_ptr<platform::IdleInhibitor> idle);
  ~SystemLaunchHost() override;
  SystemLaunchHost(const SystemLaunchHost&) = delete;
  SystemLaunchHost& operator=(const SystemLaunchHost&) = delete;

 private:
  SessionOutcome PlaySession(const DisplayInputs& inputs);

  platform::Application& m_app;
  MainWindow& m_mainForm;
  std::filesystem::path m_dataFolder;
  std::unique_ptr<platform::IdleInhibitor> m_idle;
  SystemSessionServices m_session;
  platform::X11ScreenSaver m_screenSaver;
  std::unique_ptr<TimeShiftSplash> m_splash;
  // The display of the launch; kept until the program ends.
  std::unique_ptr<SessionDisplayWindow> m_display;
  SystemFileCommands m_files;
};

}  // namespace varnel
