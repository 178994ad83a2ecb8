// Paths on Linux are bytes, and the program's text is UTF-8: a path and its
// text are the same bytes.

#include "platform/path_text.h"

namespace varnel::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

}  // namespace varnel::platform
