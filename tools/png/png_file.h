#pragma once
// PNG files of pictures, for the tools: screenshots and display frames.

#include <filesystem>
#include <string>

#include "base/bitmap.h"
#include "platform/files.h"

namespace varnel::tools {

// Writes the picture as an 8-bit RGB PNG. The file appears whole or not at
// all: it is encoded in memory and written as the course files are, under a
// temporary name beside the path, flushed to disk and renamed over it.
// False, with a message, on failure.
// `writer` writes the encoded bytes (empty: all at once; tests pass one that
// fails part way).
bool WritePngFile(const std::filesystem::path& path, const base::Bitmap& picture,
                  std::string& error, const platform::ContentWriter& writer = {});

}  // namespace varnel::tools
