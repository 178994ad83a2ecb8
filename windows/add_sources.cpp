#include "windows/add_sources.h"

#include "platform/desktop_folders.h"
#include "platform/path_text.h"

namespace varnel::windows {

std::string GetDesktopDir() { return platform::Utf8Of(platform::UserDesktopFolder()); }

bool DiskInDrive(char letter, const std::function<void()>& beep) {
  // Lower case names the same drive; A is drive 1.
  const char upper =
      (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  [[maybe_unused]] const int drive = upper - 'A' + 1;
  // Linux has no lettered drives, so no drive ever reports a size: every
  // letter takes the way of an empty drive, and Add opens on the desktop.
  if (beep) beep();
  return false;
}

}  // namespace varnel::windows
