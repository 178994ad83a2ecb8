#pragma once
// The user's folders as the desktop declares them.

#include <filesystem>

namespace varnel::platform {

// The desktop folder: the XDG_DESKTOP_DIR line of user-dirs.dirs in
// $XDG_CONFIG_HOME (default ~/.config), as the desktop's own tools write and
// read it ("$HOME/..." or an absolute path, in double quotes; the last such
// line counts); otherwise ~/Desktop when that folder exists; otherwise empty.
std::filesystem::path UserDesktopFolder();

// The user's data home: $XDG_DATA_HOME when it is an absolute path, otherwise
// ~/.local/share; empty when the user has no home folder.
std::filesystem::path UserDataHome();

}  // namespace varnel::platform
