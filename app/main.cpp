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
#include "messages/message_table.h"
#include "platform/process.h"

int main() {
  // Before any thread starts, so that none of them takes these signals.
  varnel::platform::QuitSignals quitSignals;
  const std::filesystem::path executable = varnel::platform::ExecutablePath();
  std::unique_ptr<varnel::platform::SdlWindowSystem> system;
  try {
    system = varnel::MakeDesktopWindowSystem(varnel::IniPathFor(executable));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel: cannot open the display: %s\n", failure.what());
    return 1;
  }
  quitSignals.OnQuit([&system] { system->RequestQuit(); });
  varnel::platform::SingleInstanceGuard guard;
  varnel::ProgramServices services{
      *system, executable,
      [&guard] {
        return varnel::platform::SingleInstanceGuard::Claim(varnel::kInstanceName, guard);
      },
      std::getenv("VARNEL_EXIT_AFTER_FIRST_PAINT") != nullptr,
      [programFolder = executable.parent_path(), &system](varnel::platform::Application& app,
                                                          varnel::MainWindow& mainWindow) {
        return std::make_unique<varnel::SystemLaunchHost>(
            app, mainWindow, programFolder, varnel::MakeDesktopIdleInhibitor(*system));
      }};
  const int status = varnel::RunProgram(services);
  quitSignals.OnQuit(nullptr);
  return status;
}
