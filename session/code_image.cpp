#include "session/code_image.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/frame_size.h"
#include "base/geometry.h"
#include "base/little_endian.h"
#include "platform/path_text.h"
#include "renderer/bmp_texture.h"

namespace varnel::session {

using base::kFrameWidth;

namespace {

constexpr const char* kInvalidValue =
    "Invalid floating point operation: a value of the code image is not a number or lies "
    "outside the 64-bit integer range";

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr int kExponentBias = 16383;
constexpr int kInfinityOrNaNExponent = 0x7FFF;

// Where the 18 values sit in the value block, in the order they are drawn:
// each row takes one value from each of three groups of six.
constexpr std::size_t kRowCount = 6;
constexpr std::size_t kGroupOffsets[] = {64, 192, 128};
constexpr std::size_t kValueSize = 10;

// The lines must span this much of the picture's width.
constexpr int kLineWidth = 780;
// A font that measures each digit at least one pixel wide is wide enough by
// then; the cap only stops a font that measures nothing from looping forever.
constexpr std::size_t kMaxDigits = kLineWidth;
constexpr int kLineSpacing = 31;
constexpr int kFontPoints = 18;

// How many digits a line needs: the length of the first run of zeros at
// least kLineWidth pixels wide.
int DigitCount(const platform::Font& font) {
  std::string zeros = "0";
  while (font.TextWidth(zeros) < kLineWidth && zeros.size() < kMaxDigits) zeros += '0';
  return static_cast<int>(zeros.size());
}

}  // namespace

std::int64_t ExtendedToInt64(std::span<const std::uint8_t, 10> bytes) {
  const std::uint64_t significand = base::little_endian::GetU64(bytes.data());
  const unsigned top = base::little_endian::GetU16(bytes.data() + 8);
  const bool negative = (top & 0x8000) != 0;
  const int exponent = static_cast<int>(top & 0x7FFF);

  // Infinities and NaNs, and their forms without the integer bit.
  if (exponent == kInfinityOrNaNExponent) throw CodeImageError(kInvalidValue);
  // Zero, denormals and pseudo-denormals are all far below 1.
  if (exponent == 0) return 0;
  // An unnormal (integer bit clear, exponent not zero) is refused as an
  // operand by every FPU since the 80387, so it counts as invalid rather
  // than as the smaller value its bits would give.
  if ((significand & kIntegerBit) == 0) throw CodeImageError(kInvalidValue);

  // The value is significand * 2^(power - 63).
  const int power = exponent - kExponentBias;
  if (power < 0) return 0;
  if (power > 63) throw CodeImageError(kInvalidValue);
  const std::uint64_t magnitude = significand >> (63 - power);
  if (!negative) {
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw CodeImageError(kInvalidValue);
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kIntegerBit) throw CodeImageError(kInvalidValue);
  if (magnitude == kIntegerBit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::string BinaryDigits(std::int64_t n, int count) {
  std::string digits;
  while (n > 2) {
    digits += n % 2 == 1 ? '1' : '0';
    n /= 2;
  }
  if (static_cast<int>(digits.size()) < count)
    digits.insert(0, static_cast<std::size_t>(count) - digits.size(), '0');
  return digits;
}

std::vector<std::int64_t> CodeImageLines(std::span<const std::uint8_t> valueBlock) {
  if (valueBlock.size() != kCodeValueBlockSize)
    throw std::invalid_argument("a value block holds 320 bytes");
  std::vector<std::int64_t> values;
  values.reserve(kCodeImageLineCount);
  for (std::size_t row = 0; row < kRowCount; ++row) {
    for (const std::size_t group : kGroupOffsets) {
      values.push_back(
          ExtendedToInt64(valueBlock.subspan(group + kValueSize * row).first<kValueSize>()));
    }
  }
  return values;
}

base::Bitmap MakeCodeImageBitmap(std::span<const std::uint8_t> valueBlock,
                                 platform::FontProvider& fonts) {
  // All values first: an invalid one leaves nothing half drawn.
  const std::vector<std::int64_t> values = CodeImageLines(valueBlock);
  const auto font = fonts.Get({"Tahoma", platform::PointsToPixels(kFontPoints), false});
  const int count = DigitCount(*font);

  base::Bitmap image;
  image.width = kFrameWidth;
  image.height = base::kFrameHeight;
  image.pixels.assign(std::size_t{kFrameWidth} * base::kFrameHeight, base::kBlack);
  const base::Rect whole{0, 0, kFrameWidth, base::kFrameHeight};

  // The lines go on opaquely over black: each line's cell is filled black
  // before its glyphs are drawn. On a black picture, with cells shorter than
  // the spacing of the lines, that fill changes nothing, so the glyphs are
  // simply blended over the picture. Lines wider than the picture run past
  // both edges and are clipped.
  for (int line = 1; line <= kCodeImageLineCount; ++line) {
    const std::string text = BinaryDigits(values[static_cast<std::size_t>(line - 1)], count);
    const int left = kFrameWidth / 2 - font->TextWidth(text) / 2;
    font->DrawText(image, {left, kLineSpacing * line}, text, base::kGrey, whole);
  }
  return image;
}

std::string CodeImageFileName(const std::string& courseFileName) {
  // The extension is whatever follows the last dot of the name, so that a
  // name made only of an extension (".arc4") still loses it.
  std::string name = platform::Utf8Of(platform::PathFromUtf8(courseFileName).filename());
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name + ".bmp";
}

void WriteCodeImage(std::span<const std::uint8_t> valueBlock, const std::filesystem::path& path,
                    platform::FontProvider& fonts) {
  const base::Bitmap image = MakeCodeImageBitmap(valueBlock, fonts);
  errno = 0;
  if (!renderer::SaveBmp32(path, image)) {
    const int error = errno;
    throw CodeImageError("Cannot create file \"" + platform::Utf8Of(path) + "\". " +
                         (error != 0 ? std::strerror(error) : "The file could not be written."));
  }
}

void MakeCodeImage(std::span<const std::uint8_t> valueBlock, const std::string& courseFileName,
                   const std::filesystem::path& exeFolder, platform::FontProvider& fonts,
                   std::filesystem::path& codeImagePath) {
  codeImagePath = exeFolder / platform::PathFromUtf8(CodeImageFileName(courseFileName));
  WriteCodeImage(valueBlock, codeImagePath, fonts);
}

}  // namespace varnel::session
