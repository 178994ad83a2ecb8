#pragma once
// What Add takes from outside the main window: the open-file dialog, the
// desktop folder and the beep. The program fills it with the real ones; tests
// with doubles. A missing dialog counts as cancelled; an empty function does
// nothing (the desktop folder then reads as empty).

#include <functional>
#include <string>

#include "platform/file_chooser.h"
#include "platform/message_box.h"

namespace varnel::windows {

struct FileCommandServices {
  platform::FileChooser* chooser = nullptr;
  std::function<std::string()> desktopDir;
  std::function<void()> beep;
};

// The system's own title of a dialog that opens a file, in the language of
// the program's texts.
inline std::string OpenDialogTitle(platform::InterfaceLanguage language) {
  return language == platform::InterfaceLanguage::Russian ? "Открыть" : "Open";
}

// The settings of the window's open-file dialog openDialog; Add sets its
// folder and title.
inline platform::FileChooserRequest CourseOpenDialog() {
  platform::FileChooserRequest dialog;
  dialog.filter = "Varnel Therapy Files (*.dat4)|*.dat4";
  dialog.defaultExtension = "dat4";
  return dialog;
}

}  // namespace varnel::windows
