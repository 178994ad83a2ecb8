#include "platform/program_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/desktop_folders.h"
#include "platform/path_text.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using platform::ChooseProgramFolders;
using platform::InFolder;
using platform::MakeCourseFolder;
using platform::OutFolder;
using platform::PrepareDataFolder;
using platform::ProgramFolders;
using platform::ResourceLibraryPath;
namespace {

namespace fs = std::filesystem;

// Windows, whose paths std::filesystem keeps in UTF-16.
constexpr bool kWindows = std::is_same_v<fs::path::value_type, wchar_t>;

TEST(Folders, AllBesideTheExecutable) {
  // These functions only build paths, so the folder does not need to exist.
  const fs::path program = "/opt/varnel";
  EXPECT_EQ(ResourceLibraryPath(program), fs::path("/opt/varnel/dll/datares.dll"));
  EXPECT_EQ(InFolder(program), fs::path("/opt/varnel/in"));
  const fs::path out = OutFolder(program);
  EXPECT_EQ(out.parent_path(), fs::path("/opt/varnel/out"));
  // The day's stamp: eight digits.
  const std::string day = out.filename().string();
  EXPECT_EQ(day.size(), 8u) << day;
  EXPECT_EQ(day.find_first_not_of("0123456789"), std::string::npos) << day;
  EXPECT_FALSE(fs::exists(program / "out"));  // not made here

  // The day is the one fixed at the first call, whatever the folder.
  EXPECT_EQ(OutFolder("/elsewhere"), fs::path("/elsewhere/out") / day);
}

// The data folder's name is spelt as the system's own programs spell theirs:
// lower case on Linux, capitalised on Windows (%LOCALAPPDATA%\Varnel).
TEST(Folders, TheUsersDataFolderIsNamedAsTheSystemsProgramsNameTheirs) {
  EXPECT_EQ(platform::UserDataFolderName(), kWindows ? "Varnel" : "varnel");
  EXPECT_EQ(ChooseProgramFolders("/opt/varnel", true, "/home/u/.local/share").data,
            fs::path("/home/u/.local/share") / (kWindows ? "Varnel" : "varnel"));
}

TEST(Folders, DataBesideAPortableProgramElseInTheUsersDataHome) {
  const fs::path installed = kWindows ? "/home/u/.local/share/Varnel"  // see above
                                      : "/home/u/.local/share/varnel";
  const struct {
    const char* what;
    bool installed;
    fs::path home;
    fs::path data;
  } cases[] = {
      {"portable copy", false, "/home/u/.local/share", "/opt/varnel"},
      {"portable, no home", false, "", "/opt/varnel"},
      {"installed copy", true, "/home/u/.local/share", installed},
      {"installed, no home", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramFolders folders = ChooseProgramFolders("/opt/varnel", c.installed, c.home);
    EXPECT_EQ(folders.program, fs::path("/opt/varnel"));
    EXPECT_EQ(folders.data, c.data);
    EXPECT_EQ(folders.PerUser(), c.installed);
  }
}

// The installer's marker makes a copy an installed one whatever the folder
// allows: Wine, and an administrator on Windows, may write Program Files.
TEST(Folders, AnInstalledCopyIsOneMarkedByItsInstallerOrOneThatCannotBeWritten) {
  tests::TempDir dir;
  const fs::path program = dir / "program";
  fs::create_directories(program / "IN");
  EXPECT_FALSE(platform::InstalledCopy(program));

  // Only a file of exactly that name counts.
  fs::create_directory(program / platform::kInstalledMarker);
  tests::WriteFile(program / "IN" / platform::kInstalledMarker, "");
  EXPECT_FALSE(platform::InstalledCopy(program));
  fs::remove(program / platform::kInstalledMarker);
  tests::WriteFile(program / platform::kInstalledMarker, "");
  EXPECT_TRUE(platform::InstalledCopy(program));
  EXPECT_TRUE(platform::ProgramFoldersFor(program).PerUser());
  fs::remove(program / platform::kInstalledMarker);
  EXPECT_FALSE(platform::ProgramFoldersFor(program).PerUser());

  // Without a marker, a folder the user cannot write. (Windows keeps no write
  // bit for folders: there only the marker is tried.)
  if (!kWindows) {
    fs::permissions(program,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(platform::InstalledCopy(program));
    fs::permissions(program, fs::perms::owner_write, fs::perm_options::add);
  }
  EXPECT_TRUE(platform::InstalledCopy(dir / "missing"));
}

// An installed program's folder with its shipped ini file and samples, and a
// user's data home.
struct Installed {
  // Declared before the folders, whose initialiser uses it. Members are destroyed in reverse, so
  // the temporary folder goes last.
  tests::TempDir dir;
  ProgramFolders folders{dir / "program", dir / "home" / "varnel"};

  Installed() {
    fs::create_directories(folders.program / "IN" / "sub");
    tests::WriteFile(folders.program / "varnel.ini", "[Langs]\nActiveLang=1\n");
    tests::WriteFile(folders.program / "IN" / "a.dat4", "first");
    tests::WriteFile(folders.program / "IN" / "b.tk6", "second");
    fs::create_directories(dir / "home");
  }
  std::vector<std::string> Listing(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(platform::Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(DataFolder, FirstStartCopiesTheIniAndTheSamplesLaterStartsKeepTheUsers) {
  Installed installed;
  const ProgramFolders& folders = installed.folders;
  // An empty string means success.
  ASSERT_EQ(PrepareDataFolder(folders, "varnel.ini"), "");
  EXPECT_EQ(tests::ReadFile(folders.data / "varnel.ini"), "[Langs]\nActiveLang=1\n");
  MakeCourseFolder(folders);
  EXPECT_EQ(installed.Listing(folders.data / "IN"), (std::vector<std::string>{"a.dat4", "b.tk6"}));
  EXPECT_EQ(tests::ReadFile(folders.data / "IN" / "b.tk6"), "second");
  // The exact listing also shows that no temporary folder is left over.
  EXPECT_EQ(installed.Listing(folders.data), (std::vector<std::string>{"IN", "varnel.ini"}));

  // The user's ini, even a damaged one, and the user's courses stay as they
  // are: a removed sample does not come back.
  tests::WriteFile(folders.data / "varnel.ini", "\x01\x02 not an ini");
  // The course folder still exists afterwards, and that alone keeps the samples from being copied
  // again.
  fs::remove(folders.data / "IN" / "a.dat4");
  ASSERT_EQ(PrepareDataFolder(folders, "varnel.ini"), "");
  MakeCourseFolder(folders);
  EXPECT_EQ(tests::ReadFile(folders.data / "varnel.ini"), "\x01\x02 not an ini");
  EXPECT_EQ(installed.Listing(folders.data / "IN"), std::vector<std::string>{"b.tk6"});
  // The shipped samples are copied, not moved, so other users can still get them.
  EXPECT_EQ(installed.Listing(folders.program / "IN"),
            (std::vector<std::string>{"a.dat4", "b.tk6", "sub"}));
}

TEST(DataFolder, AnInterruptedFillIsDoneAgainAndNothingShippedIsNeeded) {
  Installed installed;
  const ProgramFolders& folders = installed.folders;
  // The samples are gathered in .IN.new before IN appears under its own name, so this folder
  // without an IN is what an interrupted start leaves. The shortened text "fir" shows whether the
  // file is copied again or kept.
  fs::create_directories(folders.data / ".IN.new");
  tests::WriteFile(folders.data / ".IN.new" / "a.dat4", "fir");  // cut short
  MakeCourseFolder(folders);
  EXPECT_EQ(tests::ReadFile(folders.data / "IN" / "a.dat4"), "first");
  EXPECT_FALSE(fs::exists(folders.data / ".IN.new"));

  // Without a shipped ini or samples: no ini yet (the message table makes
  // one) and an empty IN.
  fs::remove_all(folders.program / "IN");
  fs::remove(folders.program / "varnel.ini");
  // A fresh data folder is needed here, since the first one already has its course folder.
  const ProgramFolders bare{folders.program, installed.dir / "other"};
  ASSERT_EQ(PrepareDataFolder(bare, "varnel.ini"), "");
  MakeCourseFolder(bare);
  EXPECT_EQ(installed.Listing(bare.data), std::vector<std::string>{"IN"});
  EXPECT_TRUE(installed.Listing(bare.data / "IN").empty());
}

TEST(DataFolder, APortableCopyGetsOnlyItsCourseFolder) {
  Installed installed;
  // The same path for program and data is what marks a portable copy.
  const ProgramFolders portable{installed.folders.program, installed.folders.program};
  fs::remove_all(portable.program / "IN");
  ASSERT_EQ(PrepareDataFolder(portable, "varnel.ini"), "");
  MakeCourseFolder(portable);
  // The folder made beside the program is spelt in lower case, as InFolder gives it, while the
  // copy in the data home is IN.
  EXPECT_TRUE(fs::is_directory(portable.program / "in"));
  EXPECT_FALSE(fs::exists(installed.dir / "home" / "varnel"));
}

TEST(DataFolder, AFolderThatCannotBeMadeIsReportedByName) {
  Installed installed;
  tests::WriteFile(installed.dir / "home" / "file", "");
  const ProgramFolders blocked{installed.folders.program,
                               installed.dir / "home" / "file" / "varnel"};
  const std::string failure = PrepareDataFolder(blocked, "varnel.ini");
  EXPECT_NE(failure.find(platform::Utf8Of(blocked.data)), std::string::npos) << failure;

  const ProgramFolders homeless{installed.folders.program, {}};
  const std::string none = PrepareDataFolder(homeless, "varnel.ini");
  EXPECT_NE(none.find(platform::Utf8Of(homeless.program)), std::string::npos) << none;
  EXPECT_NE(none.find(platform::UserDataHomeMissing()), std::string::npos) << none;
}

}  // namespace
}  // namespace varnel::tests