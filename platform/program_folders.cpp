#include "platform/program_folders.h"

#include "platform/date_format.h"
#include "platform/process.h"

namespace varnel {

std::filesystem::path ResourceLibraryPath() {
  return platform::ExecutableFolder() / "dll" / "datares.dll";
}

std::filesystem::path InFolder() { return platform::ExecutableFolder() / "in"; }

std::filesystem::path OutFolder() {
  static const std::string startDay = DateStamp();
  return platform::ExecutableFolder() / "out" / startDay;
}

}  // namespace varnel
