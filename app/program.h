#pragma once
// Start-up and shutdown: the order in which the program sets itself up, the
// single-instance guard, the resource library and the windows.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/display_scale.h"
#include "platform/message_box.h"
#include "platform/program_folders.h"
#include "platform/resource_module.h"
#include "platform/single_instance.h"
#include "platform/user_locale.h"
#include "platform/window_system.h"

namespace varnel::toolkit {
class Application;
}
namespace varnel::windows {
class MainWindow;
}

namespace varnel::app {

// Whatever the system's session launch keeps for the program's run.
class LaunchHost {
 public:
  virtual ~LaunchHost() = default;
};

inline constexpr const char* kApplicationTitle = "Varnel Ex Therapy";
inline constexpr const char* kInstanceName = "Morvi7";
// The name the program goes by on the command line and on stderr.
inline constexpr const char* kCommandName = "varnel";

struct ProgramServices {
  platform::WindowSystem& system;
  // The running executable: its name names the ini file.
  std::filesystem::path executablePath;
  // Its folder, and where the program keeps what it writes.
  platform::ProgramFolders folders;
  // Claims the single-instance guard and keeps it for the process's life.
  std::function<platform::InstanceClaim()> claimInstance;
  // For start-up measurements: end the program as soon as the main window has
  // been shown and painted for the first time.
  bool exitAfterFirstPaint = false;
  // Gives the main window its session launch once it exists (and the splash
  // window after it); may be empty, and Start then plays nothing.
  std::function<std::unique_ptr<LaunchHost>(toolkit::Application&, windows::MainWindow&)>
      prepareLaunch;
  // The message boxes; null: the toolkit's own windows.
  platform::MessageBoxes* boxes = nullptr;
  // The desktop's scale factor, which `[Display] Scale=` in the ini file
  // may override; null: 1.
  platform::DesktopScale* desktopScale = nullptr;
  // The user's locale, which picks the language of a new data folder's ini.
  std::function<std::string()> userLocale = platform::UserLocaleName;
};

// Where the running program lies and keeps its data, as both entries find
// it before anything else.
struct ProgramPlace {
  std::filesystem::path executable;
  platform::ProgramFolders folders;
};
ProgramPlace FindProgramPlace();

// The services every entry gives the program: its place, the guard claimed
// under kInstanceName into `guard`, VARNEL_EXIT_AFTER_FIRST_PAINT for the
// start-up benchmark; the system's own window system, launch and scale.
ProgramServices EntryServices(
    platform::WindowSystem& system, const ProgramPlace& place, platform::SingleInstanceGuard& guard,
    std::function<std::unique_ptr<LaunchHost>(toolkit::Application&, windows::MainWindow&)>
        prepareLaunch,
    platform::DesktopScale* desktopScale);

// Runs the program from start-up to shutdown; returns the exit code.
int RunProgram(ProgramServices& services);

// The resource library loaded at start-up; null before and after.
const platform::ResourceModule* ResourceLibrary();

}  // namespace varnel::app
