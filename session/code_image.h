#pragma once
// The code image: the 18 values of a course's value block written as rows of
// binary digits, grey on black, in an 800x600 bitmap file that the display
// draws under its figures.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "platform/font.h"

namespace varnel::session {

class CodeImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kCodeValueBlockSize = 320;
inline constexpr int kCodeImageLineCount = 18;

// An 80-bit extended-precision value (little-endian: the 64-bit significand
// with its explicit integer bit, then the sign and 15-bit exponent) truncated
// toward zero. Throws CodeImageError for a NaN, an infinity, an unnormal or a
// value whose integer part lies outside the signed 64-bit range.
std::int64_t ExtendedToInt64(std::span<const std::uint8_t, 10> bytes);

// n's binary digits, least significant first, as long as the quotient stays
// above 2 (the last quotient is not written), then padded with '0' at the
// front to at least `count` characters. A negative n has no digits.
std::string BinaryDigits(std::int64_t n, int count);

// The 18 values of the value block (kCodeValueBlockSize bytes) in the order
// the image shows them, top line first.
std::vector<std::int64_t> CodeImageLines(std::span<const std::uint8_t> valueBlock);

// The image in memory: black, with each value as a centred grey line of
// binary digits just wide enough to span the picture.
base::Bitmap MakeCodeImageBitmap(std::span<const std::uint8_t> valueBlock,
                                 platform::FontProvider& fonts);

// The image's file name for a course file: the course's own name with its
// extension (if any) replaced by ".bmp".
std::string CodeImageFileName(const std::string& courseFileName);

// Draws the image and writes it as a 32-bit bitmap file at `path`, replacing
// any file there. Throws CodeImageError when a value is invalid or the file
// cannot be written.
void WriteCodeImage(std::span<const std::uint8_t> valueBlock, const std::filesystem::path& path,
                    platform::FontProvider& fonts);

// Writes the image for the course into the program's folder. `codeImagePath`
// is set to the file before anything is drawn, and stays set when drawing or
// writing fails.
void MakeCodeImage(std::span<const std::uint8_t> valueBlock, const std::string& courseFileName,
                   const std::filesystem::path& exeFolder, platform::FontProvider& fonts,
                   std::filesystem::path& codeImagePath);

}  // namespace varnel::session
