#pragma once
// Facts about the running process.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::platform {

// Full path of the running executable (resolved through /proc/self/exe).
std::filesystem::path ExecutablePath();

// The executable's folder; every folder of the program is relative to it.
std::filesystem::path ExecutableFolder();

// The running process's id.
std::uint64_t CurrentProcess();
// Whether a process of that id runs now (it may be another user's).
bool ProcessRunning(std::uint64_t process);

// The arguments main was given after the program's name, as UTF-8: argv
// itself on Linux; on Windows read again from the UTF-16 command line, since
// argv there is in the ANSI code page and loses what it cannot spell.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace varnel::platform
