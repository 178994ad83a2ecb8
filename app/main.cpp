// The program's entry: no argument is read but --help and --version.

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "app/desktop_window_system.h"
#include "app/idle_inhibition.h"
#include "app/program.h"
#include "app/program_arguments.h"
#include "app/system_launch.h"
#include "backends/posix/quit_signals.h"
#include "backends/sdl/video_start.h"
#include "messages/message_table.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const varnel::app::ProgramPlace place = varnel::app::FindProgramPlace();
  if (const std::optional<int> answered = varnel::app::AnswerProgramArguments(
          varnel::platform::ProgramArguments(argc, argv), place.folders, std::cout)) {
    return *answered;
  }
  // The environment only changes here, before any thread exists to read it.
  varnel::sdl::PrepareVideoEnvironment();
  // Before any thread starts, so that none of them takes these signals.
  varnel::posix::QuitSignals quitSignals;
  std::unique_ptr<varnel::sdl::SdlWindowSystem> system;
  try {
    // The ini is read at the first session, long after start-up has made it.
    // Without a display nothing else happens: no guard is claimed, no file
    // touched.
    system = varnel::app::MakeDesktopWindowSystem(
        varnel::messages::IniPathIn(place.folders.data, place.executable));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel: cannot open a display: %s\n", failure.what());
    return 1;
  }
  quitSignals.OnQuit([&system] { system->RequestQuit(); });
  const std::unique_ptr<varnel::platform::DesktopScale> scale =
      varnel::app::MakeDesktopScale(*system);
  varnel::platform::SingleInstanceGuard guard;
  varnel::app::ProgramServices services = varnel::app::EntryServices(
      *system, place, guard,
      [dataFolder = place.folders.data, &system](varnel::toolkit::Application& app,
                                                 varnel::windows::MainWindow& mainWindow) {
        return std::make_unique<varnel::app::SystemLaunchHost>(
            app, mainWindow, dataFolder, varnel::app::MakeDesktopIdleInhibitor(*system));
      },
      scale.get());
  const int status = varnel::app::RunProgram(services);
  quitSignals.OnQuit(nullptr);
  return status;
}
