// The Windows program's entry: no argument is read but --help and --version,
// whose answer reaches a console or file the program's stdout was given.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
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
#include "platform/program_folders.h"

int main(int argc, char** argv) {
  const std::filesystem::path executable = varnel::platform::ExecutablePath();
  const varnel::platform::ProgramFolders folders =
      varnel::platform::ProgramFoldersFor(executable.parent_path());
  if (const std::optional<int> answered = varnel::app::AnswerProgramArguments(
          varnel::platform::ProgramArguments(argc, argv), folders, std::cout)) {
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
  varnel::app::ProgramServices services{
      *system,
      executable,
      folders,
      [&guard] {
        return varnel::platform::SingleInstanceGuard::Claim(varnel::app::kInstanceName, guard);
      },
      std::getenv("VARNEL_EXIT_AFTER_FIRST_PAINT") != nullptr,
      [dataFolder = folders.data, &system](varnel::toolkit::Application& app,
                                           varnel::windows::MainWindow& mainWindow) {
        return std::make_unique<varnel::app::Win32LaunchHost>(app, *system, mainWindow, dataFolder);
      },
      nullptr,
      &scale};
  const int status = varnel::app::RunProgram(services);
  quitEvents.OnQuit(nullptr);
  return status;
}
