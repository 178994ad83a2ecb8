#include "platform/program_folders.h"

#include <exception>
#include <system_error>

#include "platform/case_path.h"
#include "platform/date_format.h"
#include "platform/desktop_folders.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace varnel::platform {

namespace {

namespace fs = std::filesystem;

// Where a new IN is filled before it takes its name. A leftover of an
// interrupted start is emptied and used again.
constexpr const char* kCourseFolderBeingFilled = ".IN.new";

// Copies every file of the program's IN (the sample courses) into `filling`;
// false when one of them could not be copied.
bool CopySamples(const fs::path& samples, const fs::path& filling) {
  for (const platform::FolderEntry& entry : platform::ListFolder(samples, "*")) {
    if (entry.isDirectory) continue;
    const fs::path name = platform::PathFromUtf8(entry.name);
    if (!platform::CopyFileAtomically(samples / name, filling / name)) return false;
  }
  return true;
}

}  // namespace

bool InstalledCopy(const fs::path& program) {
  return platform::FileExists(program / kInstalledMarker) || !platform::FolderWritable(program);
}

ProgramFolders ChooseProgramFolders(const fs::path& program, bool installed,
                                    const fs::path& userDataHome) {
  if (!installed) return {program, program};
  if (userDataHome.empty()) return {program, {}};
  return {program, userDataHome / platform::PathFromUtf8(platform::UserDataFolderName())};
}

ProgramFolders ProgramFoldersFor(const fs::path& program) {
  return ChooseProgramFolders(program, InstalledCopy(program), platform::UserDataHome());
}

std::string PrepareDataFolder(const ProgramFolders& folders, const fs::path& iniName,
                              const std::function<void(const fs::path& copy)>& adjustCopy) {
  if (!folders.PerUser()) return {};
  if (folders.data.empty()) {
    return "The program in " + platform::Utf8Of(folders.program) +
           " is an installed copy, which keeps its data in the user's folder, and there is no "
           "home folder to keep it in (" +
           platform::UserDataHomeMissing() + ").";
  }
  if (!platform::ForceDirectories(folders.data)) {
    return "Cannot make the folder for the program's data: " + platform::Utf8Of(folders.data);
  }
  const fs::path ini = folders.data / iniName;
  const fs::path shipped = folders.program / iniName;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(ini, ec)) || !platform::FileExists(shipped)) return {};
  const std::string failure =
      "Cannot copy the settings " + platform::Utf8Of(shipped) + " to " + platform::Utf8Of(ini);
  if (!adjustCopy) return platform::CopyFileAtomically(shipped, ini) ? std::string() : failure;

  const fs::path copy =
      folders.data / platform::PathFromUtf8("." + platform::Utf8Of(iniName) + ".new");
  if (!platform::CopyFileAtomically(shipped, copy)) return failure;
  try {
    adjustCopy(copy);
  } catch (const std::exception& reason) {
    fs::remove(copy, ec);
    return failure + ": " + reason.what();
  }
  if (!platform::MoveFileReplacing(copy, ini)) {
    fs::remove(copy, ec);
    return failure;
  }
  return {};
}

void MakeCourseFolder(const ProgramFolders& folders) {
  const fs::path in = platform::ResolveCaseInsensitive(InFolder(folders.data));
  if (!folders.PerUser() || platform::DirectoryExists(in)) {
    platform::ForceDirectories(in);
    return;
  }
  // The samples' folder gives the new one its spelling (IN as shipped).
  const fs::path samples = platform::ResolveCaseInsensitive(InFolder(folders.program));
  const fs::path name = platform::DirectoryExists(samples) ? samples.filename() : fs::path("IN");
  const fs::path filling = folders.data / kCourseFolderBeingFilled;
  std::error_code ec;
  fs::remove_all(filling, ec);
  if (!platform::ForceDirectories(filling)) return;
  if (!CopySamples(samples, filling)) {
    // Tried again at the next start; IN stays missing until then, as it is
    // when it cannot be made at all.
    fs::remove_all(filling, ec);
    return;
  }
  fs::rename(filling, folders.data / name, ec);
  if (ec) fs::remove_all(filling, ec);
}

fs::path ResourceLibraryPath(const fs::path& programFolder) {
  return programFolder / "dll" / "datares.dll";
}

fs::path InFolder(const fs::path& folder) { return folder / "in"; }

fs::path OutFolder(const fs::path& folder) {
  static const std::string startDay = DateStamp();
  return folder / "out" / startDay;
}

}  // namespace varnel::platform
