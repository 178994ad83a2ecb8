#pragma once
// The folders of the program. The program's own folder is the executable's,
// which start-up takes from the running process: it holds the resource
// library, the shipped ini file and the sample courses. What the program
// writes (the ini file, IN, out/, code images, the sessions log) lies in its
// data folder: the program's folder itself for a portable copy, the user's
// own folder for the program for an installed one.

#include <filesystem>
#include <functional>
#include <string>

namespace varnel::platform {

struct ProgramFolders {
  std::filesystem::path program;
  // Empty for an installed copy whose user has no home folder to keep data
  // in.
  std::filesystem::path data;

  bool PerUser() const { return data != program; }
};

// The file an installer leaves in the program's folder. A folder holding it
// belongs to an installed copy even when its user may write it (an
// administrator does, and so does everyone under Wine, which keeps no
// permissions): the user's data must not land among the installed files,
// which an uninstaller or the next version replaces. (The Windows
// installer gets the name from this line: scripts/package-windows.sh.)
inline constexpr const char* kInstalledMarker = "installed.txt";

// Whether the program whose folder is `program` is an installed copy: the
// folder cannot be written, or it holds kInstalledMarker.
bool InstalledCopy(const std::filesystem::path& program);

// `installed`: whether the program is an installed copy (InstalledCopy()).
// `userDataHome`: the user's data home ($XDG_DATA_HOME or ~/.local/share on
// Linux, the local application data folder on Windows), empty when there is
// none. The data folder is platform::UserDataFolderName() inside it.
ProgramFolders ChooseProgramFolders(const std::filesystem::path& program, bool installed,
                                    const std::filesystem::path& userDataHome);

// The folders of the program whose folder is `program`, for the user
// running it.
ProgramFolders ProgramFoldersFor(const std::filesystem::path& program);

// Makes the user's data folder and, when it has no ini file named `iniName`
// yet, copies the shipped one into it; `adjustCopy` (when given) changes the
// copy before it takes that name, so that an interrupted first start leaves
// either no ini or an adjusted one. Returns why it could not (a text for the
// user), or empty. Nothing to do for a data folder beside the program.
std::string PrepareDataFolder(
    const ProgramFolders& folders, const std::filesystem::path& iniName,
    const std::function<void(const std::filesystem::path& copy)>& adjustCopy = {});

// Makes the folder IN in the data folder if it is missing. In the user's data
// folder a new IN comes with the program's sample courses: they are copied
// into a hidden folder that is renamed to IN once all of them are there, so
// that an interrupted first start fills it again at the next one rather than
// leaving it half filled.
void MakeCourseFolder(const ProgramFolders& folders);

// programFolder + "dll/datares.dll".
std::filesystem::path ResourceLibraryPath(const std::filesystem::path& programFolder);
// folder + "in" (the same folder as "IN": names are compared without regard
// to case).
std::filesystem::path InFolder(const std::filesystem::path& folder);
// folder + "out/" + the date stamp of the day the process started (fixed at
// the first call). Not created here.
std::filesystem::path OutFolder(const std::filesystem::path& folder);

}  // namespace varnel::platform
