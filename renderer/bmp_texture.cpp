/*
 * Turns bitmap file bytes into texels and texels back into bytes. Reading goes through a
 * size-limited load into the decoder, which checks headers, masks, dimensions and pixel range in
 * that order, each check making the next reads valid, and only then allocates the picture. Writing
 * builds the whole file in memory and then hands it on for atomic replacement. In memory the
 * texels are 0xAARRGGBB with the top row first, whichever way the file's rows run.
 */
#include "renderer/bmp_texture.h"

#include <algorithm>
#include <cstddef>

#include "base/little_endian.h"
#include "platform/files.h"

namespace varnel::renderer {

using base::Bitmap;

namespace {

// Byte offsets from the start of the file, little-endian fields.
namespace bmp {
constexpr std::size_t kSignature = 0;  // "BM"
constexpr std::size_t kFileSize = 2;
constexpr std::size_t kPixelOffset = 10;
constexpr std::size_t kFileHeaderSize = 14;
// The info header follows the file header; its first field is its own size.
constexpr std::size_t kInfoSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;  // negative when the rows run top-down
constexpr std::size_t kPlanes = 26;
constexpr std::size_t kBitCount = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kImageSize = 34;
constexpr std::size_t kXPixelsPerMetre = 38;
constexpr std::size_t kYPixelsPerMetre = 42;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kInfoHeaderEnd = kFileHeaderSize + kInfoHeaderSize;
// The colour masks of bit fields: right after a 40-byte info header, or
// inside a longer one, at the same offsets either way.
constexpr std::size_t kRedMask = 54;
constexpr std::size_t kGreenMask = 58;
constexpr std::size_t kBlueMask = 62;
constexpr std::size_t kMasksEnd = 66;

constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 pixels per inch
}  // namespace bmp

// Room for the largest picture accepted plus headers and any gap before the
// pixels; larger files are refused without being read.
constexpr std::uintmax_t kMaxBmpFileBytes =
    4 * static_cast<std::uintmax_t>(kMaxBmpPixels) + (std::uintmax_t{1} << 20);

constexpr std::uint32_t kOpaque = 0xFF000000u;

using base::little_endian::GetI32;
using base::little_endian::GetU16;
using base::little_endian::GetU32;
using base::little_endian::PutU16;
using base::little_endian::PutU32;

}  // namespace

std::optional<Bitmap> DecodeBmpTexture(std::span<const std::uint8_t> bytes,
                                       std::uint32_t colourKey) {
  // Every length below is checked in 64 bits against what the file holds
  // before anything is read or allocated.
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  // 54 bytes cover every fixed field up to the end of a 40-byte info header, so the field reads
  // below stay in range until the masks at 54.
  if (size < static_cast<std::int64_t>(bmp::kInfoHeaderEnd)) return std::nullopt;
  if (bytes[bmp::kSignature] != 'B' || bytes[bmp::kSignature + 1] != 'M') return std::nullopt;

  const std::int64_t infoSize = GetU32(bytes, bmp::kInfoSize);
  if (infoSize < static_cast<std::int64_t>(bmp::kInfoHeaderSize) ||
      static_cast<std::int64_t>(bmp::kFileHeaderSize) + infoSize > size) {
    return std::nullopt;
  }
  std::int64_t headersEnd = static_cast<std::int64_t>(bmp::kFileHeaderSize) + infoSize;

  const std::uint32_t bitCount = GetU16(bytes, bmp::kBitCount);
  if (bitCount != 24 && bitCount != 32) return std::nullopt;
  const std::uint32_t compression = GetU32(bytes, bmp::kCompression);
  if (compression == bmp::kBitFields && bitCount == 32) {
    // With a 40-byte header the masks lie past its end, so pixels may start no earlier than 66
    // instead of 54; a 56-byte header ends at 70 and already contains them.
    headersEnd = std::max(headersEnd, static_cast<std::int64_t>(bmp::kMasksEnd));
    if (headersEnd > size) return std::nullopt;
    // Only the layout the texels are read in anyway.
    if (GetU32(bytes, bmp::kRedMask) != 0x00FF0000u ||
        GetU32(bytes, bmp::kGreenMask) != 0x0000FF00u ||
        GetU32(bytes, bmp::kBlueMask) != 0x000000FFu) {
      return std::nullopt;
    }
  } else if (compression != bmp::kUncompressed) {
    return std::nullopt;
  }

  const std::int64_t width = GetI32(bytes, bmp::kWidth);
  const std::int64_t storedHeight = GetI32(bytes, bmp::kHeight);
  const bool topDown = storedHeight < 0;
  // Negating in 64 bits cannot overflow: the lowest 32-bit height becomes 2147483648 and fails the
  // side limit below.
  const std::int64_t height = topDown ? -storedHeight : storedHeight;
  if (width <= 0 || height <= 0 || width > kMaxBmpSide || height > kMaxBmpSide ||
      width * height > kMaxBmpPixels) {
    return std::nullopt;
  }

  const std::int64_t texelBytes = bitCount / 8;
  // Rows are padded to whole 4-byte units: 3 texels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
  // = 12 bytes, 9 of them colour.
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  // The offset comes straight from the file, so it must lie past the headers and leave room for
  // the rows: a 3x2 24-bit picture at offset 54 needs 54 + 12 + 9 = 75 bytes.
  const std::int64_t pixelOffset = GetU32(bytes, bmp::kPixelOffset);
  // The last row may come without its padding.
  if (pixelOffset < headersEnd || pixelOffset + stride * (height - 1) + width * texelBytes > size) {
    return std::nullopt;
  }

  Bitmap picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<std::size_t>(width * height));
  for (std::int64_t y = 0; y < height; ++y) {
    // Output row 0 is the top one: in a bottom-up file of height 2 it is read from file row 1.
    const std::int64_t fileRow = topDown ? y : height - 1 - y;
    const std::uint8_t* from = bytes.data() + pixelOffset + fileRow * stride;
    std::uint32_t* to = picture.pixels.data() + y * width;
    for (std::int64_t x = 0; x < width; ++x, from += texelBytes) {
      // Bytes are stored blue, green, red: 00 FF 00 becomes 0xFF00FF00, and a key of that value
      // turns it into 0.
      const std::uint32_t texel = kOpaque | std::uint32_t{from[2]} << 16 |
                                  std::uint32_t{from[1]} << 8 | std::uint32_t{from[0]};
      to[x] = texel == colourKey ? 0u : texel;
    }
  }
  return picture;
}

std::optional<Bitmap> LoadTextureFromBmpFile(const std::filesystem::path& path,
                                             std::uint32_t colourKey) {
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxBmpFileBytes);
  if (!file) return std::nullopt;
  // Only a view of the file's buffer, so `file` must stay alive until the decoder has copied the
  // texels out.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  return DecodeBmpTexture({bytes, file.bytes.size()}, colourKey);
}

std::vector<std::uint8_t> EncodeBmp32(const Bitmap& bitmap) {
  const std::int64_t width = bitmap.width;
  const std::int64_t height = bitmap.height;
  // The decoder's limits also keep the lengths within their 32-bit fields: at most 54 + 4 * 2^24 =
  // 67108918 bytes.
  if (bitmap.Empty() || width > kMaxBmpSide || height > kMaxBmpSide ||
      width * height > kMaxBmpPixels ||
      bitmap.pixels.size() != static_cast<std::size_t>(width * height)) {
    return {};
  }
  const std::size_t pixelBytes = static_cast<std::size_t>(width * height) * 4;
  // Four-byte texels need no row padding, so the size is exact: 2x2 gives 54 + 16 = 70 bytes.
  std::vector<std::uint8_t> out(bmp::kInfoHeaderEnd + pixelBytes, 0);
  out[bmp::kSignature] = 'B';
  out[bmp::kSignature + 1] = 'M';
  PutU32(out, bmp::kFileSize, static_cast<std::uint32_t>(out.size()));
  PutU32(out, bmp::kPixelOffset, static_cast<std::uint32_t>(bmp::kInfoHeaderEnd));
  PutU32(out, bmp::kInfoSize, static_cast<std::uint32_t>(bmp::kInfoHeaderSize));
  PutU32(out, bmp::kWidth, static_cast<std::uint32_t>(width));
  PutU32(out, bmp::kHeight, static_cast<std::uint32_t>(height));  // positive: bottom-up
  PutU16(out, bmp::kPlanes, 1);
  PutU16(out, bmp::kBitCount, 32);
  PutU32(out, bmp::kCompression, bmp::kUncompressed);
  PutU32(out, bmp::kImageSize, static_cast<std::uint32_t>(pixelBytes));
  PutU32(out, bmp::kXPixelsPerMetre, bmp::kPixelsPerMetre);
  PutU32(out, bmp::kYPixelsPerMetre, bmp::kPixelsPerMetre);

  std::size_t at = bmp::kInfoHeaderEnd;
  // Rows go out last to first to match the positive height above. The alpha byte is written too,
  // but the decoder does not read it back.
  for (std::int64_t y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = bitmap.pixels.data() + y * width;
    for (std::int64_t x = 0; x < width; ++x, at += 4) PutU32(out, at, row[x]);
  }
  return out;
}

bool SaveBmp32(const std::filesystem::path& path, const Bitmap& bitmap) {
  const std::vector<std::uint8_t> bytes = EncodeBmp32(bitmap);
  // An empty encoding means the picture was refused; stopping here leaves an existing file at the
  // path untouched.
  return !bytes.empty() && platform::ReplaceFileAtomically(path, bytes);
}

}  // namespace varnel::renderer
