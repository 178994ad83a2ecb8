#pragma once
// Add's services on this system: the desktop portal's file chooser, or
// zenity where the desktop has none, tied to the main window and ended when
// the program is told to end; the desktop folder that the desktop declares;
// and the window system's bell.

#include "backends/x11/x_transient_for.h"
#include "platform/file_chooser.h"
#include "windows/main_window.h"

namespace varnel::app {

class SystemFileCommands {
 public:
  // Fills the main window's file-command services; empties them again when
  // destroyed.
  SystemFileCommands(toolkit::Application& app, windows::MainWindow& mainForm);
  ~SystemFileCommands();
  SystemFileCommands(const SystemFileCommands&) = delete;
  SystemFileCommands& operator=(const SystemFileCommands&) = delete;

 private:
  windows::MainWindow& m_mainForm;
  x11::XTransientFor m_transientFor;
  platform::FallbackFileChooser m_chooser;
};

}  // namespace varnel::app
