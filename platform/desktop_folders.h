#pragma once
// The user's folders as the desktop declares them.

#include <filesystem>
#include <string>

namespace varnel::platform {

// The desktop folder: the XDG_DESKTOP_DIR line of user-dirs.dirs in
// $XDG_CONFIG_HOME (default ~/.config), as the desktop's own tools write and
// read it ("$HOME/..." or an absolute path, in double quotes; the last such
// line counts); otherwise ~/Desktop when that folder exists; otherwise empty.
// On Windows the user's known folder Desktop; empty when there is none.
std::filesystem::path UserDesktopFolder();

// The user's data home: $XDG_DATA_HOME when it is an absolute path, otherwise
// ~/.local/share; empty when the user has no home folder. On Windows the
// user's local application data folder (%LOCALAPPDATA%), which an installed
// copy's user may write whatever the program's folder allows; empty when
// there is none.
std::filesystem::path UserDataHome();

// The user's cache home, for what the program can always learn again:
// $XDG_CACHE_HOME when it is an absolute path, otherwise ~/.cache; empty
// when the user has no home folder. On Windows the local application data
// folder, as UserDataHome().
std::filesystem::path UserCacheHome();

// Why UserDataHome() is empty, in the system's own terms, as a clause that
// can stand in a sentence: what the user would have to set or make.
std::string UserDataHomeMissing();

// The name of the program's own folder inside the user's data home, as the
// system's other programs spell theirs: "varnel" on Linux, "Varnel" on
// Windows.
std::string UserDataFolderName();

}  // namespace varnel::platform
