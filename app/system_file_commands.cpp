#include "app/system_file_commands.h"

#include "backends/sdl/video_start.h"
#include "windows/add_sources.h"

namespace varnel::app {

SystemFileCommands::SystemFileCommands(toolkit::Application& app, windows::MainWindow& mainForm)
    // While zenity is open the program's own windows go on painting.
    : m_mainForm(mainForm),
      m_chooser([&app] { app.ProcessMessages(); }, posix::ZenityFileChooser::kPollMs,
                sdl::ProgramOnlyVariables()) {
  windows::FileCommandServices& files = mainForm.Files;
  files.chooser = &m_chooser;
  files.desktopDir = [] { return windows::GetDesktopDir(); };
  files.beep = [&app] { app.System().Beep(); };
}

SystemFileCommands::~SystemFileCommands() { m_mainForm.Files = {}; }

}  // namespace varnel::app
