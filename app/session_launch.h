#pragma once
// The session launch on any system: the splash window, the code image drawn
// with the window system's fonts, the display window with the screen kept
// awake while it shows, the screen-saver timeout, the clock and the sessions
// log. What differs between systems comes in as LaunchSystem.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/program.h"
#include "platform/idle_inhibitor.h"
#include "windows/main_window.h"
#include "windows/session_display_window.h"
#include "windows/time_shift_splash.h"

namespace varnel::app {

// What a desktop's list of inhibitors shows: who keeps the screen awake, and
// why.
inline constexpr char kIdleApplicationName[] = "Информационная терапия";
inline constexpr char kSessionIdleReason[] = "Идёт сеанс терапии";

struct LaunchSystem {
  // Keeps the screen awake while a session's display is shown.
  std::unique_ptr<platform::IdleInhibitor> idle;
  // The system's screen-saver timeout in seconds (0: off, which the launch
  // neither sets nor restores), and setting it.
  std::function<int()> screenSaverTimeout;
  std::function<void(int)> setScreenSaverTimeout;
  // The services of one display window: timers, graphics, clicks.
  std::function<windows::SessionDisplayServices(std::function<void()> repaintMainWindow)>
      displayServices;
};

// The environment variable that switches the timing threads' request for
// real-time scheduling off while sessions play: VARNEL_REALTIME=off (for
// measuring what the request brings). "on", empty or unset ask.
inline constexpr char kRealtimeVariable[] = "VARNEL_REALTIME";

// Whether sessions ask for real-time scheduling, by the variable's value
// (null: unset). Another value asks, and says so on stderr.
bool RealtimeRequested(const char* value);

// Shows the display modally with the screen kept awake from right before its
// run to right after it, however the run ends (an exception too); returns
// the session's outcome.
display::SessionOutcome PlayKeptAwake(windows::SessionDisplayWindow& display,
                                      platform::IdleInhibitor& idle);

class SessionLaunch {
 public:
  // Creates the splash window (after the main window, which must stay the
  // application's main form) and fills the main window's launch services.
  // The code image is written into `dataFolder`.
  SessionLaunch(toolkit::Application& app, windows::MainWindow& mainForm,
                std::filesystem::path dataFolder, LaunchSystem system);
  // Empties the main window's launch services.
  ~SessionLaunch();
  SessionLaunch(const SessionLaunch&) = delete;
  SessionLaunch& operator=(const SessionLaunch&) = delete;

 private:
  display::SessionOutcome PlaySession(const session::DisplayInputs& inputs);

  toolkit::Application& m_app;
  windows::MainWindow& m_mainForm;
  std::filesystem::path m_dataFolder;
  LaunchSystem m_system;
  std::unique_ptr<windows::TimeShiftSplash> m_splash;
  // The display of the launch; kept until the program ends.
  std::unique_ptr<windows::SessionDisplayWindow> m_display;
};

}  // namespace varnel::app
