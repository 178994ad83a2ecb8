#pragma once
// Bitmap files as textures for the sprite, and the writer of the bitmap files
// the program makes for them; reader and writer share one table of offsets.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/bitmap.h"

namespace varnel::renderer {

// The colour key of the code image: opaque pure green becomes transparent.
inline constexpr std::uint32_t kCodeImageColourKey = 0xFF00FF00;

// Pictures wider or taller than this, or with more texels than
// kMaxBmpPixels, are refused before anything is allocated for them.
inline constexpr int kMaxBmpSide = 8192;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 24;

// Decodes an uncompressed 24- or 32-bit bitmap file (rows bottom-up or
// top-down; an info header of 40 bytes or one of the later, longer ones; 32-bit
// files also with bit fields in the usual 8-8-8 layout). The fourth byte of a
// 32-bit texel is not alpha and is ignored: every texel is read as opaque.
// A texel whose opaque colour equals the colour key becomes transparent
// black (0x00000000); all others are 0xFFRRGGBB. A key with an alpha below
// 0xFF matches nothing. Empty for anything else, damaged or truncated.
std::optional<base::Bitmap> DecodeBmpTexture(std::span<const std::uint8_t> bytes,
                                             std::uint32_t colourKey);

// DecodeBmpTexture on the contents of the file; empty when the file is
// missing or cannot be read.
std::optional<base::Bitmap> LoadTextureFromBmpFile(const std::filesystem::path& path,
                                                   std::uint32_t colourKey);

// The picture as a 32-bit bottom-up bitmap file with a 40-byte info header;
// each texel is written as its four bytes blue, green, red, alpha. Empty for
// an empty picture, one whose pixels do not match its size, or one larger
// than DecodeBmpTexture accepts.
std::vector<std::uint8_t> EncodeBmp32(const base::Bitmap& bitmap);

// Writes EncodeBmp32 of the picture to the path, replacing any file there so
// that a reader never sees half a file. False on failure.
bool SaveBmp32(const std::filesystem::path& path, const base::Bitmap& bitmap);

}  // namespace varnel::renderer
