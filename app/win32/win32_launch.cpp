/*
 * Assembles what a session launch needs on Windows and fills the main window's file-command
 * services. WindowsLaunchSystem wraps the host's members in callbacks, which SessionLaunch then
 * owns and calls for each display. The host owns the services themselves, so the order of its
 * members decides what is still alive when the launch is torn down.
 */
#include "app/win32/win32_launch.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "backends/win32/execution_state.h"
#include "backends/win32/input_clicks.h"
#include "windows/add_sources.h"

namespace varnel::app {

namespace {

// The callbacks keep references to the arguments, which must therefore outlive the returned value.
// `scheduling` may be null, and is then passed on as null to each display.
LaunchSystem WindowsLaunchSystem(win32::MultimediaTimers& timers,
                                 win32::Win32GraphicsServices& graphics,
                                 win32::Win32ScreenSaver& screenSaver,
                                 platform::ThreadScheduling* scheduling) {
  LaunchSystem system;
  system.idle = std::make_unique<win32::ExecutionStateInhibitor>();
  system.screenSaverTimeout = [&screenSaver] { return screenSaver.Timeout(); };
  system.setScreenSaverTimeout = [&screenSaver](int seconds) { screenSaver.SetTimeout(seconds); };
  system.displayServices = [&timers, &graphics,
                            scheduling](std::function<void()> repaintMainWindow) {
    return windows::SessionDisplayServices{
        {timers, [&graphics] { return graphics.CreateGraphics(); },
         [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
         [] { win32::LeftClickAtPointer(); }, [&graphics] { graphics.CancelPresents(); },
         [&graphics](bool lost) { graphics.SetDisplayLost(lost); }, scheduling},
        std::move(repaintMainWindow)};
  };
  return system;
}

}  // namespace

// Members are made in the order of their declaration, so the timers, graphics and screen saver
// exist before m_launch takes references to them.
Win32LaunchHost::Win32LaunchHost(toolkit::Application& app, win32::Win32WindowSystem& system,
                                 windows::MainWindow& mainForm, std::filesystem::path dataFolder)
    : m_mainForm(mainForm),
      m_graphics(app.System(), app.Poster()),
      // The dialog runs a loop of its own, in which the program's loop does
      // not hear a quit request: asked of the window system directly.
      m_chooser([&mainForm] { return mainForm.Native(); },
                [&app, &system] { return app.Terminated() || system.QuitPending(); }),
      m_launch(app, mainForm, std::move(dataFolder),
               WindowsLaunchSystem(
                   m_timers, m_graphics, m_screenSaver,
                   RealtimeRequested(std::getenv(kRealtimeVariable)) ? &m_scheduling : nullptr)) {
  windows::FileCommandServices& files = mainForm.Files;
  files.chooser = &m_chooser;
  files.desktopDir = [] { return windows::GetDesktopDir(); };
  files.beep = [&app] { app.System().Beep(); };
}

// Runs before any member is destroyed, so the window drops its pointer while m_chooser still
// exists.
Win32LaunchHost::~Win32LaunchHost() { m_mainForm.Files = {}; }

}  // namespace varnel::app
