#pragma once
// Facts about the running process.

#include <filesystem>

namespace varnel::platform {

// Full path of the running executable (resolved through /proc/self/exe).
std::filesystem::path ExecutablePath();

// The executable's folder; every folder of the program is relative to it.
std::filesystem::path ExecutableFolder();

namespace testing {
// Test seam: pretend the executable lives at `path` (empty path: the real one).
void OverrideExecutablePath(const std::filesystem::path& path);
}  // namespace testing

}  // namespace varnel::platform
