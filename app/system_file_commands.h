#pragma once
// Add's services on this system: zenity as the open-file dialog, the desktop
// folder that the desktop declares, and the window system's bell.

#include "backends/posix/zenity_file_chooser.h"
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
  posix::ZenityFileChooser m_chooser;
};

}  // namespace varnel::app
