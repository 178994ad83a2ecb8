#pragma once
// Add's services on this system: zenity as the open-file dialog, the desktop
// folder that the desktop declares, and the window system's bell.

#include "backends/posix/zenity_file_chooser.h"
#include "windows/main_window.h"

namespace varnel {

class SystemFileCommands {
 public:
  // Fills the main window's file-command services; empties them again when
  // destroyed.
  SystemFileCommands(platform::Application& app, MainWindow& mainForm);
  ~SystemFileCommands();
  SystemFileCommands(const SystemFileCommands&) = delete;
  SystemFileCommands& operator=(const SystemFileCommands&) = delete;

 private:
  MainWindow& m_mainForm;
  platform::ZenityFileChooser m_chooser;
};

}  // namespace varnel
