// The Windows program's entry: no argument is read but --help and --version,
// whose answer reaches a console or file the program's stdout was given.

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "app/program.h"
#include "app/program_arguments.h"
#include "app/win32/win32_launch.h"
#include "backends/win32/quit_events.h"
#include "backends/win32/system_dpi.h"
#include "backends/win32/win32_window_system.h"
#include "platform/process.h"

// Answers the command line if it asks for something, and otherwise makes the window system,
// gathers the program's services and runs it, returning its status. DPI awareness is declared
// before the window system exists, because Windows wants it settled before the first window. A
// window system that cannot be made ends the program with status 1.
int main(int argc, char** argv) {
  const varnel::app::ProgramPlace place = varnel::app::FindProgramPlace();
  if (const std::optional<int> answered = varnel::app::AnswerProgramArguments(
          varnel::platform::ProgramArguments(argc, argv), place.folders, std::cout)) {
    return *answered;
  }
  varnel::win32::BecomeDpiAware();
  varnel::win32::SystemDpiScale scale;
  varnel::win32::QuitEvents quitEvents;
  std::unique_ptr<varnel::win32::Win32WindowSystem> system;
  try {
    system = std::make_unique<varnel::win32::Win32WindowSystem>();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel: cannot make windows: %s\n", failure.what());
    return 1;
  }
  quitEvents.OnQuit([&system] { system->RequestQuit(); });
  varnel::platform::SingleInstanceGuard guard;
  varnel::app::ProgramServices services = varnel::app::EntryServices(
      *system, place, guard,
      [dataFolder = place.folders.data, &system](varnel::toolkit::Application& app,
                                                 varnel::windows::MainWindow& mainWindow) {
        // Made only when the program calls for it; the data folder is held by copy, the window
        // system by reference.
        return std::make_unique<varnel::app::Win32LaunchHost>(app, *system, mainWindow, dataFolder);
      },
      &scale);
  const int status = varnel::app::RunProgram(services);
  // `system` is destroyed before `quitEvents`, so the handler that refers to it has to go first.
  quitEvents.OnQuit(nullptr);
  return status;
}
