#include "platform/files.h"

#include <system_error>

namespace varnel::platform {

// The same on every system: the standard library makes the folders, and
// DirectoryExists, the system's own, says whether they are there.
bool ForceDirectories(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return DirectoryExists(path);
}

}  // namespace varnel::platform
