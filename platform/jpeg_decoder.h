#pragma once
// JPEG files decoded from memory into bitmaps.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "base/bitmap.h"

namespace varnel::platform {

// The bytes are not a JPEG file the decoder can read, or are damaged.
class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pictures wider or taller than this, or with more pixels than kMaxJpegPixels,
// are refused before anything is allocated for them.
inline constexpr int kMaxJpegSide = 16384;
inline constexpr std::int64_t kMaxJpegPixels = std::int64_t{1} << 26;

// Decodes a whole JPEG file (baseline or progressive; colour, grayscale or
// CMYK) into opaque 0xFFRRGGBB pixels. Throws JpegError on a damaged or
// truncated file.
base::Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes);

}  // namespace varnel::platform
