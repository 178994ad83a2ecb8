#include "platform/process.h"

#include <mutex>
#include <system_error>

namespace varnel::platform {

namespace {

struct Override {
  std::mutex mutex;
  std::filesystem::path path;
};

Override& ExecutableOverride() {
  static Override value;
  return value;
}

}  // namespace

std::filesystem::path ExecutablePath() {
  {
    Override& o = ExecutableOverride();
    const std::lock_guard lock(o.mutex);
    if (!o.path.empty()) return o.path;
  }
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

namespace testing {
void OverrideExecutablePath(const std::filesystem::path& path) {
  Override& o = ExecutableOverride();
  const std::lock_guard lock(o.mutex);
  o.path = path;
}
}  // namespace testing

}  // namespace varnel::platform
