#pragma once
// Two small utilities of the start-up module that serve Add: the desktop
// folder and the floppy-disk test.

#include <functional>
#include <string>

namespace varnel::windows {

// The current user's desktop folder, or empty text.
std::string GetDesktopDir();

// True when the drive of `letter` (lower or upper case) holds a disk. When it
// does not, `beep` sounds the default system beep before false is returned.
bool DiskInDrive(char letter, const std::function<void()>& beep);

}  // namespace varnel::windows
