// The program's entry: no arguments are read.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/desktop_window_system.h"
#include "app/idle_inhibition.h"
#include "app/program.h"
#include "app/system_launch.h"
#include "backends/posix/quit_signals.h"
#include "backends/sdl/video_start.h"
#include "messages/message_table.h"
#include "platform/process.h"
#include "platform/program_folders.h"

int main() {
  // The environment only changes here, before any thread exists to read it.
  varnel::sdl::PrepareVideoEnvironment();
  // Before any thread starts, so that none of them takes these signals.
  varnel::posix::QuitSignals quitSignals;
  const std::filesystem::path executable = varnel::platform::ExecutablePath();
  const varnel::platform::ProgramFolders folders =
      varnel::platform::ProgramFoldersFor(executable.parent_path());
  std::unique_ptr<varnel::sdl::SdlWindowSystem> system;
  try {
    // The ini is read at the first session, long after start-up has made it.
    // Without a display nothing else happens: no guard is claimed, no file
    // touched.
    system =
        varnel::app::MakeDesktopWindowSystem(varnel::messages::IniPathIn(folders.data, executable));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel: cannot open a display: %s\n", failure.what());
    return 1;
  }
  quitSignals.OnQuit([&system] { system->RequestQuit(); });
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
        return std::make_unique<varnel::app::SystemLaunchHost>(
            app, mainWindow, dataFolder, varnel::app::MakeDesktopIdleInhibitor(*system));
      }};
  const int status = varnel::app::RunProgram(services);
  quitSignals.OnQuit(nullptr);
  return status;
}
