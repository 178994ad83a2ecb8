#include "platform/program_folders.h"

#include "platform/date_format.h"

namespace varnel {

std::filesystem::path ResourceLibraryPath(const std::filesystem::path& programFolder) {
  return programFolder / "dll" / "datares.dll";
}

std::filesystem::path InFolder(const std::filesystem::path& programFolder) {
  return programFolder / "in";
}

std::filesystem::path OutFolder(const std::filesystem::path& programFolder) {
  static const std::string startDay = DateStamp();
  return programFolder / "out" / startDay;
}

}  // namespace varnel
