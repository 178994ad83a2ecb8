// PNG files on Windows: encoded in memory by the Windows Imaging Component
// and written as the course files are.

#include <cstdint>
#include <vector>

#include "backends/win32/wic_png_encoder.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "tools/png/png_file.h"

namespace varnel::tools {

bool WritePngFile(const std::filesystem::path& path, const base::Bitmap& picture,
                  std::string& error, const platform::ContentWriter& writer) {
  if (picture.Empty() ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    error = "empty picture";
    return false;
  }
  const std::vector<std::uint8_t> bytes = win32::EncodePng(picture, error);
  if (bytes.empty()) return false;
  // As the course and the bitmaps are saved: a temporary file flushed to disk
  // and renamed over the target.
  const platform::FileResult written = platform::ReplaceFileAtomically(path, bytes, writer);
  if (!written) {
    error = "cannot write " + platform::Utf8Of(path) + ": " + written.failure;
    return false;
  }
  return true;
}

}  // namespace varnel::tools
