#pragma once
// PNG files read back with libpng rather than with anything of ours.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <png.h>

#include "base/bitmap.h"

namespace varnel::tests {

// The file decoded to 0xAARRGGBB, or none when libpng refuses it.
inline std::optional<base::Bitmap> ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  base::Bitmap picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    picture.pixels.push_back(std::uint32_t{bytes[i + 3]} << 24 | std::uint32_t{bytes[i]} << 16 |
                             std::uint32_t{bytes[i + 1]} << 8 | std::uint32_t{bytes[i + 2]});
  }
  return picture;
}

}  // namespace varnel::tests