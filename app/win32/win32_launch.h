#pragma once
// The session launch's services on Windows: the multimedia timers, the GDI
// presenter's graphics, clicks through SendInput, the timing threads'
// scheduling (unless VARNEL_REALTIME=off), the system's screen-saver
// timeout, the display and the system kept awake through the execution
// state, and Add's open-file dialog owned by the main window and ended when
// the program is told to end.

#include <filesystem>

#include "app/program.h"
#include "app/session_launch.h"
#include "backends/win32/open_file_dialog.h"
#include "backends/win32/periodic_timers.h"
#include "backends/win32/screen_saver.h"
#include "backends/win32/thread_scheduling.h"
#include "backends/win32/win32_graphics.h"
#include "backends/win32/win32_window_system.h"
#include "windows/main_window.h"

namespace varnel::app {

class Win32LaunchHost final : public LaunchHost {
 public:
  // Fills the main window's launch services (SessionLaunch) and its
  // file-command services; empties the latter again when destroyed.
  Win32LaunchHost(toolkit::Application& app, win32::Win32WindowSystem& system,
                  windows::MainWindow& mainForm, std::filesystem::path dataFolder);
  ~Win32LaunchHost() override;
  Win32LaunchHost(const Win32LaunchHost&) = delete;
  Win32LaunchHost& operator=(const Win32LaunchHost&) = delete;

 private:
  windows::MainWindow& m_mainForm;
  win32::MultimediaTimers m_timers;
  win32::Win32ThreadScheduling m_scheduling;
  win32::Win32GraphicsServices m_graphics;
  win32::Win32ScreenSaver m_screenSaver;
  win32::OpenFileDialog m_chooser;
  // Last, so that the display goes before the services it runs on.
  SessionLaunch m_launch;
};

}  // namespace varnel::app
