// Linux's file systems tell case apart, so a name is matched without regard
// to case by listing its folder. (Apart from path_text.cpp: only the
// resolver, which defines the comparison, pulls this in.)

#include <optional>
#include <string>
#include <system_error>

#include "platform/case_path.h"

namespace varnel::platform {

std::optional<fs::path> EntryNameIgnoringCase(const fs::path& folder, const fs::path& name) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  std::error_code ec;
  // A dangling symbolic link still takes the name.
  if (fs::symlink_status(where / name, ec).type() != fs::file_type::not_found && !ec) return name;
  const std::string wanted = name.string();
  fs::directory_iterator it(where, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (NamesEqualIgnoringCase(it->path().filename().string(), wanted)) {
      return it->path().filename();
    }
  }
  return std::nullopt;
}

}  // namespace varnel::platform
