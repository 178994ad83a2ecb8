/*
 * Finds the running program's path and folder through the /proc/self/exe link; when that cannot be
 * read, both are empty.
 */
#include "platform/process.h"

#include <system_error>

namespace varnel::platform {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

}  // namespace varnel::platform
