// The Windows program's entry: no arguments are read.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/program.h"
#include "app/win32/win32_launch.h"
#include "backends/win32/quit_events.h"
#include "backends/win32/win32_window_system.h"
#include "platform/process.h"
#include "platform/program_folders.h"

int main() {
  varnel::win32::QuitEvents quitEvents;
  const std::filesystem::path executable = varnel::platform::ExecutablePath();
  const varnel::platform::ProgramFolders folders =
      varnel::platform::ProgramFoldersFor(executable.parent_path());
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
      [dataFolder = folders.data](varnel::toolkit::Application& app,
                                  varnel::windows::MainWindow& mainWindow) {
        return std::make_unique<varnel::app::Win32LaunchHost>(app, mainWindow, dataFolder);
      }};
  const int status = varnel::app::RunProgram(services);
  quitEvents.OnQuit(nullptr);
  return status;
}
