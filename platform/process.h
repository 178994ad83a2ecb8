#pragma once
// Facts about the running process.

#include <cstdint>
#include <filesystem>

namespace varnel::platform {

// Full path of the running executable (resolved through /proc/self/exe).
std::filesystem::path ExecutablePath();

// The executable's folder; every folder of the program is relative to it.
std::filesystem::path ExecutableFolder();

// The running process's id.
std::uint64_t CurrentProcess();
// Whether a process of that id runs now (it may be another user's).
bool ProcessRunning(std::uint64_t process);

}  // namespace varnel::platform
