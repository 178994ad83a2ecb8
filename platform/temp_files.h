#pragma once
// The hidden temporary files that an atomic replacement writes beside its
// target before renaming them over it (".NAME.PID-N.tmp"), and the clearing
// away of those left behind by a process that was killed in between.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The name of the temporary file that process `process` writes for a target
// named `targetName`; `counter` tells the process's files apart. Hidden, and
// ending in ".tmp", so that no listing by extension picks one up.
std::string TempFileName(std::string_view targetName, std::uint64_t process, unsigned counter);

// The process whose temporary file a name is; nullopt for any other name.
std::optional<std::uint64_t> TempFileProcess(std::string_view fileName);

// Removes from `folder` (not below it) the temporary files whose process no
// longer runs, and nothing else. Returns how many it removed.
int RemoveLeftoverTempFiles(const std::filesystem::path& folder);

}  // namespace varnel::platform
