#pragma once
// The process-wide folders of the program, all beside the executable.

#include <filesystem>

namespace varnel {

// Executable folder + "dll/datares.dll".
std::filesystem::path ResourceLibraryPath();
// Executable folder + "in" (the same folder as "IN": names are compared
// without regard to case).
std::filesystem::path InFolder();
// Executable folder + "out/" + the date stamp of the day the process started
// (fixed at the first call). Not created here.
std::filesystem::path OutFolder();

}  // namespace varnel
