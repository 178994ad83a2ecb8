#pragma once
// Facts about the running process.

#include <filesystem>

namespace varnel::platform {

// Full path of the running executable (resolved through /proc/self/exe).
std::filesystem::path ExecutablePath();

// The executable's folder; every folder of the program is relative to it.
std::filesystem::path ExecutableFolder();

}  // namespace varnel::platform
