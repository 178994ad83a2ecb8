#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/program_folders.h"
#include "platform/user_locale.h"

namespace varnel::tests {
namespace {

namespace fs = std::filesystem;

// An installed copy keeps its data in %LOCALAPPDATA%\Varnel, which its user
// may write whatever the program's own folder allows.
TEST(Win32DesktopFolders, TheDataHomeIsTheLocalApplicationData) {
  const fs::path home = platform::UserDataHome();
  ASSERT_FALSE(home.empty());
  EXPECT_TRUE(home.is_absolute()) << home;
  EXPECT_TRUE(platform::DirectoryExists(home)) << home;
  EXPECT_TRUE(platform::FolderWritable(home)) << home;
  EXPECT_EQ(platform::UserDataFolderName(), "Varnel");
  EXPECT_EQ(platform::ChooseProgramFolders("C:\\Program Files\\Varnel", true, home).data,
            home / "Varnel");
}

TEST(Win32DesktopFolders, TheDesktopIsAnAbsoluteFolderWhenThereIsOne) {
  const fs::path desktop = platform::UserDesktopFolder();
  if (desktop.empty()) GTEST_SKIP() << "the system names no desktop";
  EXPECT_TRUE(desktop.is_absolute()) << desktop;
  EXPECT_NE(desktop, platform::UserDataHome());
}

// The interface language as a locale name ("en-US"), which the first start
// of an installed copy reads its language from.
TEST(Win32DesktopFolders, TheUsersLocaleIsTheInterfaceLanguagesName) {
  const std::string name = platform::UserLocaleName();
  ASSERT_GE(name.size(), 2u) << name;
  EXPECT_TRUE(name[0] >= 'a' && name[0] <= 'z' && name[1] >= 'a' && name[1] <= 'z') << name;
  EXPECT_TRUE(name.size() == 2 || name[2] == '-') << name;
}

}  // namespace
}  // namespace varnel::tests
