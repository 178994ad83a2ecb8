// The desktop that Add opens on, as the XDG user folders declare it (the
// folders of POSIX desktops; Windows names its desktop itself).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "windows/add_sources.h"

namespace varnel::tests {

using windows::GetDesktopDir;
namespace {

// A declared folder is returned whether or not it exists: the first case never creates
// ~/Schreibtisch. The fallback ~/Desktop counts only if it is there, and an empty path means that
// no desktop was found.
TEST(GetDesktopDir, ReadsTheDesktopsDeclarationElseDesktopElseNothing) {
  struct Case {
    const char* what;
    bool ownConfigFolder;                 // XDG_CONFIG_HOME set (else ~/.config)
    std::optional<std::string> userDirs;  // content of user-dirs.dirs
    bool desktopExists;                   // ~/Desktop
    std::string expected;                 // "~" stands for HOME
  };
  // $HOMEX begins with $HOME but is another variable, so matching the prefix alone would wrongly
  // accept it. The commented-out declarations catch a search that ignores where a line starts.
  const Case cases[] = {
      {"below home", false, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", false, "~/Schreibtisch"},
      {"absolute, in XDG_CONFIG_HOME", true, "XDG_DESKTOP_DIR=\"/srv/desk top\"\n", false,
       "/srv/desk top"},
      {"comments skipped, the last line counts, declared beats ~/Desktop", false,
       "# XDG_DESKTOP_DIR=\"$HOME/Old\"\n\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/First\"\n  XDG_DESKTOP_DIR = \"$HOME/Second\"\n",
       true, "~/Second"},
      {"the desktop is home itself", false, "XDG_DESKTOP_DIR=\"$HOME/\"\n", false, "~"},
      {"only a comment: ~/Desktop", false, "#XDG_DESKTOP_DIR=\"$HOME/Old\"\n", true, "~/Desktop"},
      {"neither a relative path nor another variable counts", false,
       "XDG_DESKTOP_DIR=\"Desk\"\nXDG_DESKTOP_DIR=\"$HOMEX/Desk\"\n", true, "~/Desktop"},
      {"nothing at all", false, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const std::filesystem::path config = c.ownConfigFolder ? home / "cfg" : home / ".config";
    std::filesystem::create_directories(config);
    if (c.userDirs) tests::WriteFile(config / "user-dirs.dirs", *c.userDirs);
    if (c.desktopExists) std::filesystem::create_directory(home / "Desktop");
    // HOME and XDG_CONFIG_HOME both follow the case, so the settings of the user running the tests
    // do not decide the result.
    const ScopedEnv homeEnv("HOME", home.path().string());
    const ScopedEnv configEnv("XDG_CONFIG_HOME",
                              c.ownConfigFolder ? std::optional(config.string()) : std::nullopt);

    std::string expected = c.expected;
    if (expected.starts_with('~')) {
      // The slash has to go as well, because joining a path with "/Second" would discard home:
      // "~/Second" becomes "/Second", then "Second". A lone "~" is home without a trailing slash,
      // though declared as "$HOME/".
      const std::string rest = expected.substr(1);
      expected = rest.empty() ? home.path().string() : (home / rest.substr(1)).string();
    }
    EXPECT_EQ(GetDesktopDir(), expected);
  }
}

}  // namespace
}  // namespace varnel::tests
