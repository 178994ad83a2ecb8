/*
 * Builds the file choosers and the small services behind the main window's file commands and lends
 * them to the window through its Files member. The portal chooser is handed to the fallback
 * chooser first and zenity second, each with a DialogHost of its own. Those hosts and the
 * callbacks refer to the application and the main window, so both must outlive this object.
 */
#include "app/system_file_commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "backends/dbus/portal_file_chooser.h"
#include "backends/posix/zenity_file_chooser.h"
#include "backends/sdl/sdl_window_system.h"
#include "backends/sdl/sdl_native_window.h"
#include "backends/sdl/video_start.h"
#include "windows/add_sources.h"

namespace varnel::app {

namespace {

// The main window's X window; 0 natively on Wayland, where there is none.
unsigned long XWindowOf(windows::MainWindow& mainForm) {
  // A main window that has no native window yet gives 0 as well.
  if (!sdl::SdlWindowsOnX11() || !mainForm.Native()) return 0;
  return sdl::X11WindowOf(sdl::SdlWindowOf(mainForm.Native()));
}

platform::OutsideDialogHost DialogHost(toolkit::Application& app, windows::MainWindow& mainForm) {
  platform::OutsideDialogHost host;
  // While the dialog is open the program's own windows go on painting, and
  // hear that the program is to end.
  host.whileWaiting = [&app] { app.ProcessMessages(); };
  host.quitting = [&app] { return app.Terminated(); };
  // Looked up at each call, so a native window made after construction is still found.
  host.parentWindow = [&mainForm]() -> std::string {
    const unsigned long window = XWindowOf(mainForm);
    if (window == 0) return {};
    char name[32];
    // Hexadecimal without a 0x prefix: window 0x3a00007 gives "x11:3a00007".
    std::snprintf(name, sizeof name, "x11:%lx", window);
    return name;
  };
  return host;
}

}  // namespace

SystemFileCommands::SystemFileCommands(toolkit::Application& app, windows::MainWindow& mainForm)
    : m_mainForm(mainForm),
      m_chooser(std::make_unique<dbus::PortalFileChooser>(DialogHost(app, mainForm)),
                std::make_unique<posix::ZenityFileChooser>(
                    DialogHost(app, mainForm), posix::ZenityFileChooser::kPollMs,
                    sdl::ProgramOnlyVariables(), [this, &mainForm](int pid) {
                      // m_transientFor is declared before m_chooser, so it outlives the chooser
                      // that calls this.
                      return m_transientFor.Tie(pid, XWindowOf(mainForm));
                    })) {
  windows::FileCommandServices& files = mainForm.Files;
  files.chooser = &m_chooser;
  files.desktopDir = [] { return windows::GetDesktopDir(); };
  files.beep = [&app] { app.System().Beep(); };
}

// The window outlives this object and must not keep a pointer to m_chooser.
SystemFileCommands::~SystemFileCommands() { m_mainForm.Files = {}; }

}  // namespace varnel::app
