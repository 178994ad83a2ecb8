/*
 * Follows ten-byte extended values on their way to a picture of binary digits: first to 64-bit
 * integers, then to strings of digits, then to eighteen centred lines on a bitmap, and last to a
 * file. The early tests check the conversions alone on hand-built values. The later ones fill a
 * value block, draw it with a font that records what it is asked to draw, and compare text,
 * position and pixels. The layout test takes its expected text from BinaryDigits, so it relies on
 * the digit test to show that those strings are right.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "session/code_image.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using session::BinaryDigits;
using session::CodeImageError;
using session::CodeImageFileName;
using session::ExtendedToInt64;
using session::kCodeValueBlockSize;
using session::MakeCodeImage;
using session::MakeCodeImageBitmap;
namespace {

using base::Bitmap;
using base::Colour;
using base::Point;
using base::Rect;
using Extended = std::array<std::uint8_t, 10>;

// The format stores the leading 1 of the significand openly, so this bit alone stands for 1.0.
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
// A normal value is significand / 2^63 * 2^(stored exponent - 16383).
constexpr int kBias = 16383;
constexpr Colour kGreyText = 0xFF808080;

// The ten bytes of an extended value, put together field by field.
Extended Encode(bool negative, int biasedExponent, std::uint64_t significand) {
  Extended b{};
  // The sign is bit 15 and the exponent the 15 bits below it, so biasedExponent must lie in 0 to
  // 0x7FFF or it would spill into the sign.
  const unsigned top = (negative ? 0x8000u : 0u) | static_cast<unsigned>(biasedExponent);
  base::little_endian::PutU64(b.data(), significand);
  base::little_endian::PutU16(b.data() + 8, static_cast<std::uint16_t>(top));
  return b;
}

// A positive integer's exact encoding.
Extended EncodeInt(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  // The highest set bit gives the exponent, and the shift below brings it up to bit 63. For 11
  // there are 60 leading zeros, so top is 3, the stored exponent 16386 and the significand 11 <<
  // 60. Zero must not be passed: its 64 leading zeros would make the shift count 64, which is
  // undefined.
  const int top = 63 - std::countl_zero(u);
  return Encode(false, kBias + top, u << (63 - top));
}

// An exponent of all ones is a NaN when fraction bits are set too; with the integer bit alone it
// is an infinity.
const Extended kNaN = Encode(false, 0x7FFF, 0xC000000000000000);

// The significand 0xB99999999999999A is 1.45, which an exponent of 1 doubles to 2.9. All ones at
// exponent 62 is 2^63-0.5, which still truncates to the maximum, while a detour through double
// would round it up to 2^63. Minus 2^63 fits in 64 bits and plus 2^63 does not. The unnormal would
// be worth 16, yet it is refused because its integer bit is clear under a non-zero exponent.
TEST(CodeImage, ExtendedValuesTruncateTowardZeroOrAreRefused) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* what;
    Extended bytes;
    std::optional<std::int64_t> expected;  // empty: refused
  } cases[] = {
      {"0", Encode(false, 0, 0), 0},
      {"-0", Encode(true, 0, 0), 0},
      {"1", Encode(false, kBias, kIntegerBit), 1},
      {"-1", Encode(true, kBias, kIntegerBit), -1},
      {"2.9", Encode(false, kBias + 1, 0xB99999999999999A), 2},
      {"-2.9", Encode(true, kBias + 1, 0xB99999999999999A), -2},
      {"0.5", Encode(false, kBias - 1, kIntegerBit), 0},
      {"-0.99", Encode(true, kBias - 1, 0xFD70A3D70A3D70A4), 0},
      {"smallest normal", Encode(false, 1, kIntegerBit), 0},
      {"denormal", Encode(false, 0, 1), 0},
      {"2^62", Encode(false, kBias + 62, kIntegerBit), std::int64_t{1} << 62},
      {"2^63-1", Encode(false, kBias + 62, 0xFFFFFFFFFFFFFFFE), kMax},
      {"2^63-0.5", Encode(false, kBias + 62, 0xFFFFFFFFFFFFFFFF), kMax},
      {"-2^63", Encode(true, kBias + 63, kIntegerBit), kMin},
      {"2^63", Encode(false, kBias + 63, kIntegerBit), std::nullopt},
      {"-2^63-1", Encode(true, kBias + 63, kIntegerBit | 1), std::nullopt},
      {"2^64", Encode(false, kBias + 64, kIntegerBit), std::nullopt},
      {"-2^1000", Encode(true, kBias + 1000, kIntegerBit), std::nullopt},
      {"NaN", kNaN, std::nullopt},
      {"+inf", Encode(false, 0x7FFF, kIntegerBit), std::nullopt},
      {"-inf", Encode(true, 0x7FFF, kIntegerBit), std::nullopt},
      {"unnormal", Encode(false, kBias + 5, kIntegerBit >> 1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.expected) {
      EXPECT_EQ(ExtendedToInt64(c.bytes), *c.expected);
    } else {
      // Caught by hand because the message is checked as well as the type.
      try {
        ExtendedToInt64(c.bytes);
        ADD_FAILURE() << "accepted";
      } catch (const CodeImageError& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid floating point operation"),
                  std::string::npos);
      }
    }
  }
}

// Where the machine's long double is the same 80-bit format, it is an
// independent decoder to compare with.
TEST(CodeImage, ExtendedValuesAgreeWithTheMachinesLongDouble) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no 80-bit long double";
  std::mt19937_64 random(7);
  // The fraction below is at most 1, so powers up to 62 keep the result within 64 bits; the
  // negative ones give values that truncate to 0.
  std::uniform_int_distribution<int> power(-4, 62);
  for (int i = 0; i < 2000; ++i) {
    long double x = std::ldexp(static_cast<long double>(random()) / 0x1p64L, power(random));
    if (i % 2) x = -x;
    Extended bytes{};
    // Only the first ten bytes hold the value; the rest of a long double is padding.
    std::memcpy(bytes.data(), &x, bytes.size());
    ASSERT_EQ(ExtendedToInt64(bytes), static_cast<std::int64_t>(std::trunc(x))) << x;
  }
}

// Digits come out lowest first, and halving stops once the quotient is 2 or less. So 11 gives 1
// (quotient 5), then 1 (quotient 2), and stops at "11"; 12 gives 0, 0, 1. Negative numbers yield
// no digits, only padding. The count is a least width: 100 keeps its six digits when three are
// asked for.
TEST(CodeImage, BinaryDigitsStopAtAQuotientOfTwoAndPadAtTheFront) {
  const struct {
    std::int64_t n;
    int count;
    const char* digits;
  } cases[] = {
      {0, 8, "00000000"},
      {1, 8, "00000000"},
      {2, 8, "00000000"},
      {3, 8, "00000001"},
      {5, 8, "00000001"},
      {6, 8, "00000001"},
      {12, 8, "00000001"},
      {11, 8, "00000011"},
      {100, 8, "00001001"},
      {-1, 8, "00000000"},
      {std::numeric_limits<std::int64_t>::min(), 8, "00000000"},
      {100, 3, "001001"},
      {11, 0, "11"},
  };
  for (const auto& c : cases) EXPECT_EQ(BinaryDigits(c.n, c.count), c.digits) << c.n;
  // After 62 halvings the quotient is 1, so the top bit is not written.
  EXPECT_EQ(BinaryDigits(std::numeric_limits<std::int64_t>::max(), 8), std::string(62, '1'));
}

// Only the last extension is replaced and the folders are dropped. A name that is all extension
// becomes ".bmp", where std::filesystem's replace_extension would give ".arc4.bmp".
TEST(CodeImage, FileNameIsTheCoursesNameWithTheBitmapExtension) {
  const struct {
    const char* course;
    const char* image;
  } cases[] = {
      {"/home/u/IN/timeline.arc4", "timeline.bmp"},
      {"IN/a.b.arc4", "a.b.bmp"},
      {"noextension", "noextension.bmp"},
      {"IN/.arc4", ".bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeImageFileName(c.course), c.image) << c.course;
}

// Every character is a cell of one width; a '1' fills its cell with the
// colour and a '0' leaves it, so the picture shows where each digit went.
class GridFont final : public platform::Font {
 public:
  static constexpr int kCellHeight = 20;
  struct Drawn {
    Point origin;
    std::string text;
    Colour colour;
  };

  explicit GridFont(int charWidth) : m_charWidth(charWidth) {}
  int LineHeight() const override { return kCellHeight; }
  int TextWidth(std::string_view text) const override {
    return m_charWidth * static_cast<int>(text.size());
  }
  void DrawText(Bitmap& target, Point origin, std::string_view text, Colour colour,
                const Rect& clip) const override {
    // Recorded before clipping, so a line that lies partly or wholly outside the picture is still
    // seen by the tests.
    drawn.push_back({origin, std::string(text), colour});
    // Clipping to the bitmap as well keeps the pixel index in range when a line starts left of the
    // edge.
    const Rect area = clip.Intersect({0, 0, target.width, target.height});
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '1') continue;
      const Rect cell =
          Rect{origin.x + m_charWidth * static_cast<int>(i), origin.y, m_charWidth, kCellHeight}
              .Intersect(area);
      for (int y = cell.top; y < cell.Bottom(); ++y)
        for (int x = cell.left; x < cell.Right(); ++x)
          target.pixels[static_cast<std::size_t>(y * target.width + x)] = colour;
    }
  }

  // Mutable because DrawText is const in the font interface.
  mutable std::vector<Drawn> drawn;

 private:
  int m_charWidth;
};

// Answers any request with the same font, so a test can read afterwards what was drawn through it.
class GridFonts final : public platform::FontProvider {
 public:
  explicit GridFonts(int charWidth) : font(std::make_shared<GridFont>(charWidth)) {}
  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& request) override {
    requested.push_back(request);
    return font;
  }
  std::shared_ptr<GridFont> font;
  std::vector<platform::FontSpec> requested;
};

// Where the drawn lines' values sit in the value block, top line first.
constexpr std::size_t kLineOffsets[18] = {64, 192, 128, 74,  202, 138, 84,  212, 148,
                                          94, 222, 158, 104, 232, 168, 114, 242, 178};

using Block = std::array<std::uint8_t, kCodeValueBlockSize>;

// The offset must leave ten bytes before the end of the block; nothing here checks it.
void Put(Block& block, std::size_t offset, const Extended& value) {
  std::memcpy(block.data() + offset, value.data(), value.size());
}

TEST(CodeImage, LinesAreCentredSpacedAndInTheBlocksDrawingOrder) {
  // Values of growing length, so that with wide digits the lower lines are
  // longer than the digit count and run past both edges.
  std::array<std::int64_t, 18> values{};
  Block block{};
  std::fill(block.begin(), block.end(), std::uint8_t{0xFF});  // the gaps are never read
  for (std::size_t k = 0; k < 18; ++k) {
    values[k] = (std::int64_t{1} << (3 * k + 2)) + 3;
    Put(block, kLineOffsets[k], EncodeInt(values[k]));
  }
  // Reading any of these slots would throw, so the test also shows that they are left alone.
  for (const std::size_t unused : {0, 54, 252, 310}) Put(block, unused, kNaN);

  // At 7 px, 111 zeros are 777 px and fall short, so 112 are needed. Digits of no width never
  // reach 780 px, and the count ends at 780.
  const struct {
    int charWidth;
    int digitCount;  // the first run of zeros at least 780 px wide
  } cases[] = {{10, 78}, {7, 112}, {30, 26}, {1000, 1}, {0, 780}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charWidth);
    GridFonts fonts(c.charWidth);
    const Bitmap image = MakeCodeImageBitmap(block, fonts);
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    ASSERT_FALSE(fonts.requested.empty());
    // Only the last request is compared, which leaves room for others before it.
    EXPECT_EQ(fonts.requested.back(), (platform::FontSpec{"Tahoma", 24, false}));
    const auto& drawn = fonts.font->drawn;
    ASSERT_EQ(drawn.size(), 18u);
    for (std::size_t k = 0; k < 18; ++k) {
      const std::string text = BinaryDigits(values[k], c.digitCount);
      EXPECT_EQ(drawn[k].text, text) << k;
      const int width = c.charWidth * static_cast<int>(text.size());
      // Both halves are whole-number divisions: 112 digits of 7 px are 784 px wide and start at
      // 400 - 392 = 8. The last line starts at y = 558, so its 20 px still fit.
      EXPECT_EQ(drawn[k].origin, (Point{400 - width / 2, 31 * static_cast<int>(k + 1)})) << k;
      EXPECT_EQ(drawn[k].colour, kGreyText);
    }
  }
}

TEST(CodeImage, DigitsAreDrawnGreyOnBlack) {
  // An all-zero slot encodes 0, so the lines not set below are drawn as zeros alone.
  Block block{};
  Put(block, kLineOffsets[1], EncodeInt(3));  // the second line ends in a '1'
  GridFonts fonts(10);
  const Bitmap image = MakeCodeImageBitmap(block, fonts);
  const auto& drawn = fonts.font->drawn;
  ASSERT_EQ(drawn.size(), 18u);
  for (std::size_t k = 0; k < 18; ++k)
    EXPECT_EQ(drawn[k].text, k == 1 ? std::string(77, '0') + "1" : std::string(78, '0')) << k;

  // Only the one cell of the '1' (x 780..789, y 62..81) is not black.
  std::size_t grey = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const Colour p = image.pixels[static_cast<std::size_t>(y * 800 + x)];
      const bool inCell = x >= 780 && x < 790 && y >= 62 && y < 82;
      ASSERT_EQ(p, inCell ? kGreyText : base::kBlack) << x << "," << y;
      grey += inCell;
    }
  }
  EXPECT_EQ(grey, 200u);
}

TEST(CodeImage, AnInvalidValueStopsTheImage) {
  Block block{};
  Put(block, kLineOffsets[17], kNaN);
  GridFonts fonts(10);
  EXPECT_THROW(MakeCodeImageBitmap(block, fonts), CodeImageError);
  // Nothing was drawn although the bad value belongs to the last line: all values are converted
  // before the first is drawn.
  EXPECT_TRUE(fonts.font->drawn.empty());
}

TEST(CodeImage, IsWrittenBesideTheProgramAsA32BitBitmapFile) {
  tests::TempDir dir;
  Block block{};
  Put(block, kLineOffsets[0], EncodeInt(3));
  GridFonts fonts(10);
  std::filesystem::path codeImagePath;
  // The file must be replaced whole; the size check below would notice leftovers.
  tests::WriteFile(dir / "timeline.bmp", "an older image");
  // The course's own folder plays no part in where the image goes.
  MakeCodeImage(block, "/elsewhere/IN/timeline.arc4", dir.path(), fonts, codeImagePath);
  EXPECT_EQ(codeImagePath, dir / "timeline.bmp");

  const std::vector<std::uint8_t> b = tests::ReadBytes(dir / "timeline.bmp");
  // The two headers take 14 + 40 bytes, and the fixed offsets read below lie within them.
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  const std::uint32_t dataOffset = base::little_endian::GetU32(b, 10);
  const std::int32_t width = base::little_endian::GetI32(b, 18);
  const std::int32_t height = base::little_endian::GetI32(b, 22);
  EXPECT_EQ(width, 800);
  // A bitmap file may store its rows top-down, which a negative height marks; either order is
  // accepted.
  EXPECT_EQ(std::abs(height), 600);
  EXPECT_EQ(base::little_endian::GetU16(b, 28), 32);  // bits per pixel
  ASSERT_EQ(b.size(), std::size_t{dataOffset} + 800u * 600u * 4u);
  // The pixel at (x, y) of the picture, as blue, green, red.
  const auto at = [&](int x, int y) {
    // With a positive height the bottom row comes first, so y = 40 is stored as row 559.
    const int row = height > 0 ? 599 - y : y;
    const std::size_t p = dataOffset + (static_cast<std::size_t>(row) * 800 + x) * 4;
    return std::array<int, 3>{b[p], b[p + 1], b[p + 2]};
  };
  EXPECT_EQ(at(785, 40), (std::array<int, 3>{128, 128, 128}));  // the '1' of line 1
  EXPECT_EQ(at(775, 40), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(at(0, 599), (std::array<int, 3>{0, 0, 0}));
}

TEST(CodeImage, AFileThatCannotBeWrittenIsNamedAndThePathStaysSet) {
  tests::TempDir dir;
  GridFonts fonts(10);
  std::filesystem::path codeImagePath;
  const auto folder = dir / "missing";
  try {
    MakeCodeImage(Block{}, "course.arc4", folder, fonts, codeImagePath);
    ADD_FAILURE() << "no error";
  } catch (const CodeImageError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file \"" +
                                         (folder / "course.bmp").string() + "\"."),
              std::string::npos)
        << e.what();
  }
  // The path is set before the file is opened, so it names the intended file even after a failure.
  EXPECT_EQ(codeImagePath, folder / "course.bmp");
  EXPECT_FALSE(std::filesystem::exists(folder / "course.bmp"));
}

}  // namespace
}  // namespace varnel::tests
