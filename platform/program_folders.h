#pragma once
// The folders of the program, all beside the executable: `programFolder` is
// the executable's folder, which start-up takes from the running process.

#include <filesystem>

namespace varnel {

// programFolder + "dll/datares.dll".
std::filesystem::path ResourceLibraryPath(const std::filesystem::path& programFolder);
// programFolder + "in" (the same folder as "IN": names are compared without
// regard to case).
std::filesystem::path InFolder(const std::filesystem::path& programFolder);
// programFolder + "out/" + the date stamp of the day the process started
// (fixed at the first call). Not created here.
std::filesystem::path OutFolder(const std::filesystem::path& programFolder);

}  // namespace varnel
