/*
 * Exercises the reading and writing of BMP pictures used as textures. Build turns a BmpFixture
 * into the bytes of a file, and the tests hand these, intact or damaged, to DecodeBmpTexture;
 * Keyed gives the pixels expected back. Other tests go through real files in a temporary folder,
 * with SaveBmp32 and LoadTextureFromBmpFile as the two ends. The last one draws a decoded texture
 * with the SoftwareRasteriser, to show that keyed texels leave the background alone.
 */
#include "renderer/bmp_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "renderer/software_rasteriser.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using base::Bitmap;
using renderer::DecodeBmpTexture;
using renderer::kCodeImageColourKey;
using renderer::kMaxBmpSide;
using renderer::LoadTextureFromBmpFile;
using renderer::SaveBmp32;
using renderer::SoftwareRasteriser;

namespace {

// A bitmap file written field by field, as other programs write them.
struct BmpFixture {
  int width = 3;
  int height = 2;
  int bitCount = 24;
  // Stored as a negative height, with the top row first in the file.
  bool topDown = false;
  // Length of the info header in bytes. It moves the pixel data, which Build places right after
  // the headers and masks.
  std::uint32_t infoSize = 40;
  // Writes compression 3 and three colour masks in place of compression 0.
  bool bitFields = false;
  std::uint8_t fourthByte = 0;  // of each 32-bit texel
  // 0xRRGGBB, top row first.
  std::vector<std::uint32_t> texels = {0x00FF00, 0x00FE00, 0x01FF00, 0x00FF01, 0x000000, 0xFFFFFF};
};

// The first `bytes` bytes of the value's little-endian form: 3 for a 24-bit
// texel, 2 or 4 for a header field.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value, int bytes) {
  // All four bytes go to a scratch field first, so that a 2-byte or 3-byte value leaves the bytes
  // after it in the file untouched. The range from at to at + bytes must lie within the vector.
  std::array<std::uint8_t, 4> field{};
  base::little_endian::PutU32(field.data(), value);
  std::copy_n(field.begin(), bytes, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Lays out the file header, info header, masks and pixel rows in that order; bytes that are not
// set below stay 0. The fixture must hold at least width * height texels, since the loop indexes
// them without a check.
std::vector<std::uint8_t> Build(const BmpFixture& f) {
  // After a 40-byte header the masks come as 12 extra bytes and push the pixels back. Longer
  // headers hold them inside, at the same file offset, so nothing is added.
  const std::size_t masks = f.bitFields && f.infoSize == 40 ? 12 : 0;
  const std::size_t offset = 14 + f.infoSize + masks;
  // Rows are padded to a multiple of four bytes: 3 texels of 24 bits make 72 bits, and (72 + 31) /
  // 32 * 4 gives 12 bytes, 9 of them texels.
  const std::size_t stride = (static_cast<std::size_t>(f.width) * f.bitCount + 31) / 32 * 4;
  std::vector<std::uint8_t> b(offset + stride * f.height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
  Put(b, 10, static_cast<std::uint32_t>(offset), 4);
  Put(b, 14, f.infoSize, 4);
  Put(b, 18, static_cast<std::uint32_t>(f.width), 4);
  // The cast keeps the two's complement bits, which is how the file marks a top-down picture: -2
  // is written as 0xFFFFFFFE.
  Put(b, 22, static_cast<std::uint32_t>(f.topDown ? -f.height : f.height), 4);
  Put(b, 26, 1, 2);
  Put(b, 28, static_cast<std::uint32_t>(f.bitCount), 2);
  Put(b, 30, f.bitFields ? 3 : 0, 4);
  Put(b, 34, static_cast<std::uint32_t>(stride * f.height), 4);
  if (f.bitFields) {
    // 54 is 14 + 40, the end of a 40-byte info header. The masks for red, green and blue agree
    // with the byte order in which the rows are written below.
    Put(b, 54, 0x00FF0000, 4);
    Put(b, 58, 0x0000FF00, 4);
    Put(b, 62, 0x000000FF, 4);
  }
  for (int row = 0; row < f.height; ++row) {
    // A bottom-up file starts with the lowest row: with height 2, file row 0 holds picture row 1.
    const int pictureRow = f.topDown ? row : f.height - 1 - row;
    std::size_t at = offset + stride * row;
    for (int x = 0; x < f.width; ++x) {
      const std::uint32_t rgb = f.texels[static_cast<std::size_t>(pictureRow * f.width + x)];
      // The low three bytes of 0xRRGGBB in little-endian order are blue, green, red, as the format
      // stores them.
      Put(b, at, rgb, 3);
      at += 3;
      if (f.bitCount == 32) b[at++] = f.fourthByte;
    }
  }
  return b;
}

// What the fixture's texels become under the code image's colour key.
std::vector<std::uint32_t> Keyed(const std::vector<std::uint32_t>& rgb) {
  std::vector<std::uint32_t> out;
  // A key texel becomes 0, fully transparent; the others gain full alpha, so 0x00FE00 turns into
  // 0xFF00FE00.
  for (const std::uint32_t t : rgb) out.push_back(t == 0x00FF00 ? 0u : 0xFF000000u | t);
  return out;
}

// Apart from the one-texel case the picture is the same throughout, so the different layouts must
// give equal pixels, top row first and whatever the fourth byte holds.
TEST(BmpTexture, DecodesEveryAcceptedLayout) {
  struct Case {
    const char* name;
    BmpFixture fixture;
  };
  const Case cases[] = {
      {"24-bit bottom-up, rows padded", {}},
      {"24-bit top-down", {.topDown = true}},
      {"32-bit bottom-up", {.bitCount = 32}},
      {"32-bit top-down, fourth byte set", {.bitCount = 32, .topDown = true, .fourthByte = 0x7F}},
      {"32-bit, bit fields after a 40-byte header", {.bitCount = 32, .bitFields = true}},
      {"24-bit with a 108-byte header", {.infoSize = 108}},
      {"32-bit with a 124-byte header and bit fields",
       {.bitCount = 32, .infoSize = 124, .bitFields = true, .fourthByte = 0xFF}},
      {"one texel", {.width = 1, .height = 1, .texels = {0x123456}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bitmap> picture = DecodeBmpTexture(Build(c.fixture), kCodeImageColourKey);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.fixture.width);
    EXPECT_EQ(picture->height, c.fixture.height);
    EXPECT_EQ(picture->pixels, Keyed(c.fixture.texels));
  }
}

// These bytes do not pass through Build, so a mistake shared by Build and the decoder would show
// here.
TEST(BmpTexture, DecodesAFileWrittenByHand) {
  // 2 x 2, 24 bits, bottom-up: blue and green below, red and white above.
  const std::vector<std::uint8_t> file = {
      'B',  'M', 70,   0,    0,    0,    0, 0, 0, 0, 54, 0, 0, 0,                     // file header
      40,   0,   0,    0,    2,    0,    0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
      16,   0,   0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  //
      0xFF, 0,   0,    0,    0xFF, 0,    0, 0,                                        // bottom row
      0,    0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 0,                                        // top row
  };
  // After 54 header bytes come two rows of 6 texel bytes and 2 of padding, which makes the 70 in
  // the size field. The green texel, second in the bottom row, comes out last and as 0.
  const std::optional<Bitmap> picture = DecodeBmpTexture(file, kCodeImageColourKey);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels,
            (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0x00000000}));
}

TEST(BmpTexture, OnlyTheKeyColourBecomesTransparent) {
  const std::vector<std::uint8_t> file = Build({});
  struct Case {
    // Compared as a whole 0xAARRGGBB value with the texel made opaque, which is why 0xFFFFFFFF
    // picks out the white one.
    std::uint32_t key;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {kCodeImageColourKey, Keyed(BmpFixture{}.texels)},
      // A key that is not opaque matches no texel: they are all opaque.
      {0x0000FF00, {0xFF00FF00, 0xFF00FE00, 0xFF01FF00, 0xFF00FF01, 0xFF000000, 0xFFFFFFFF}},
      {0xFFFFFFFF, {0xFF00FF00, 0xFF00FE00, 0xFF01FF00, 0xFF00FF01, 0xFF000000, 0x00000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::optional<Bitmap> picture = DecodeBmpTexture(file, c.key);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixels, c.expected);
  }
}

// Every case starts from a fresh copy of one valid file, so a refusal can only come from its own
// change. The pixel offset 0xFFFFFFF0 tests for overflow: adding the 21 bytes the picture needs
// would wrap to 5 in 32 bits and seem to fit.
TEST(BmpTexture, RefusesDamagedAndUnsupportedFiles) {
  const std::vector<std::uint8_t> valid = Build({});
  using Change = std::function<void(std::vector<std::uint8_t>&)>;
  // Makes a change that overwrites one field. The inner lambda captures by value because it runs
  // later, when the arguments of this call are gone.
  const auto field = [](std::size_t at, std::uint32_t value, int bytes) -> Change {
    return [=](std::vector<std::uint8_t>& b) { Put(b, at, value, bytes); };
  };
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
      {"headers only", [](std::vector<std::uint8_t>& b) { b.resize(54); }},
      {"wrong signature", field(1, 'A', 1)},
      {"8 bits per texel", field(28, 8, 2)},
      {"16 bits per texel", field(28, 16, 2)},
      {"run-length compressed", field(30, 1, 4)},
      {"bit fields on 24 bits", field(30, 3, 4)},
      {"width 0", field(18, 0, 4)},
      {"negative width", field(18, static_cast<std::uint32_t>(-3), 4)},
      {"height 0", field(22, 0, 4)},
      {"most negative height", field(22, 0x80000000u, 4)},
      {"width past the cap", field(18, kMaxBmpSide + 1, 4)},
      {"more texels than the cap",
       [&](std::vector<std::uint8_t>& b) {
         // Neither side exceeds kMaxBmpSide, so a check of the sides alone would let this through.
         Put(b, 18, kMaxBmpSide, 4);
         Put(b, 22, kMaxBmpSide, 4);
       }},
      {"width larger than the pixel data", field(18, 1000, 4)},
      {"core header", field(14, 12, 4)},
      {"info header of 39 bytes", field(14, 39, 4)},
      {"info header past the end", field(14, 0xFFFFFFF0u, 4)},
      {"pixels inside the headers", field(10, 0, 4)},
      {"pixels past the end", field(10, 0xFFFFFFF0u, 4)},
      // 78 bytes in all; the last row's 9 texel bytes may go without their
      // padding, so 57 is the last start at which they fit.
      {"pixels starting one byte too late", field(10, 58, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = valid;
    c.change(file);
    EXPECT_FALSE(DecodeBmpTexture(file, kCodeImageColourKey).has_value());
  }

  // Bit fields in any other layout.
  std::vector<std::uint8_t> rgb565 = Build({.bitCount = 32, .bitFields = true});
  // Masks of 5, 6 and 5 bits replace the 8-bit ones that Build put at these offsets; the
  // compression field still says bit fields.
  Put(rgb565, 54, 0xF800, 4);
  Put(rgb565, 58, 0x07E0, 4);
  Put(rgb565, 62, 0x001F, 4);
  EXPECT_FALSE(DecodeBmpTexture(rgb565, kCodeImageColourKey).has_value());

  // Cut anywhere before its last texel.
  const std::vector<std::uint8_t> whole = Build({.bitCount = 32});
  // Rows of 32-bit texels have no padding, so the file ends with its last texel, at 54 + 2 * 12 =
  // 78 bytes, and all lengths from 0 to 77 must fail.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    ASSERT_FALSE(DecodeBmpTexture(cut, kCodeImageColourKey).has_value()) << size;
  }

  // Noise, with and without a plausible start.
  std::uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(round * 7));
    for (auto& byte : noise) {
      // A linear congruential sequence with a fixed start gives the same bytes in each run, so a
      // failing round can be repeated. Bits 16 to 23 are used because the lowest bits of such a
      // generator repeat after short periods.
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 16);
    }
    // Even rounds get the signature, so that the signature check does not settle them. Round 0 has
    // no bytes, hence the test of the size.
    if (round % 2 == 0 && noise.size() >= 2) {
      noise[0] = 'B';
      noise[1] = 'M';
    }
    ASSERT_FALSE(DecodeBmpTexture(noise, kCodeImageColourKey).has_value()) << round;
  }
}

TEST(BmpTexture, LoadsFromFilesAndRefusesWhatIsNotOne) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = Build({.topDown = true});
  WriteFile(dir / "image.bmp", std::string(bytes.begin(), bytes.end()));
  WriteFile(dir / "text.bmp", "not a bitmap");
  std::filesystem::create_directory(dir / "folder.bmp");

  const std::optional<Bitmap> picture =
      LoadTextureFromBmpFile(dir / "image.bmp", kCodeImageColourKey);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels, Keyed(BmpFixture{}.texels));

  for (const char* name : {"missing.bmp", "text.bmp", "folder.bmp", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadTextureFromBmpFile(dir / name, kCodeImageColourKey).has_value());
  }
  // The empty name in the loop was still joined to the folder; here the path itself is empty.
  EXPECT_FALSE(LoadTextureFromBmpFile("", kCodeImageColourKey).has_value());
}

TEST(BmpTexture, SavedScreenImageLoadsBackWithGreenTransparent) {
  Bitmap screen{800, 600, {}};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      // Grey text on black, with pure green blocks.
      const bool green = (x / 50 + y / 50) % 7 == 0;
      const bool grey = (x * 7 + y * 3) % 11 == 0;
      // x ^ y stays below 1024, so the green byte is at most 3 and such a texel is never taken for
      // the key. Its varying values make shifted or swapped texels visible.
      screen.pixels.push_back(green ? 0xFF00FF00 : grey ? 0xFF808080 : 0xFF000000 | (x ^ y));
    }
  }
  TempDir dir;
  const std::filesystem::path path = dir / "code.bmp";
  // Saving must replace this file whole; the exact size checked below would reveal leftovers.
  WriteFile(path, "an older file of the same name");
  ASSERT_TRUE(SaveBmp32(path, screen));

  // The layout other readers expect: 32 bits, bottom-up, bottom-left texel
  // first, blue green red alpha.
  const std::vector<std::uint8_t> file = ReadBytes(path);
  ASSERT_EQ(file.size(), 54u + 800u * 600u * 4u);
  const auto u32 = [&](std::size_t at) { return base::little_endian::GetU32(file, at); };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32(2), file.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 800u);
  EXPECT_EQ(u32(22), 600u);
  EXPECT_EQ(file[28], 32);
  EXPECT_EQ(u32(30), 0u);
  // The first texel in the file is the bottom-left one, which in the top-down picture has index
  // 599 * 800.
  EXPECT_EQ(u32(54), screen.pixels[599 * 800]);

  const std::optional<Bitmap> keyed = LoadTextureFromBmpFile(path, kCodeImageColourKey);
  ASSERT_TRUE(keyed.has_value());
  ASSERT_EQ(keyed->width, 800);
  ASSERT_EQ(keyed->height, 600);
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    const std::uint32_t expected = screen.pixels[i] == 0xFF00FF00 ? 0u : screen.pixels[i];
    ASSERT_EQ(keyed->pixels[i], expected) << i;
  }
  // Key 0 is not opaque and so matches nothing: the green blocks come back as they were saved.
  const std::optional<Bitmap> unkeyed = LoadTextureFromBmpFile(path, 0);
  ASSERT_TRUE(unkeyed.has_value());
  EXPECT_EQ(unkeyed->pixels, screen.pixels);
}

TEST(BmpTexture, SaveRefusesPicturesItCannotWrite) {
  TempDir dir;
  const Bitmap cases[] = {
      Bitmap{},
      Bitmap{2, 2, std::vector<std::uint32_t>(3)},
      Bitmap{kMaxBmpSide + 1, 1, std::vector<std::uint32_t>(kMaxBmpSide + 1)},
  };
  for (const Bitmap& b : cases) {
    // A refused save must not leave a file behind, not even an empty one.
    EXPECT_FALSE(SaveBmp32(dir / "out.bmp", b));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp"));
  }
  // The picture is valid here, so the missing folder alone makes the save fail.
  EXPECT_FALSE(SaveBmp32(dir / "no such folder" / "out.bmp", Bitmap{1, 1, {0xFF000000}}));
}

TEST(BmpTexture, GreenOfTheCodeImageLetsTheFigureShowThrough) {
  BmpFixture fixture{.width = 2, .height = 2, .texels = {0x00FF00, 0x808080, 0x808080, 0x00FF00}};
  const std::optional<Bitmap> texture = DecodeBmpTexture(Build(fixture), kCodeImageColourKey);
  ASSERT_TRUE(texture.has_value());
  SoftwareRasteriser r(2, 2);
  r.Clear(0xFFFF0000);
  // The rectangle is far larger than the 2 x 2 texture and has to be cut down to it. The two green
  // texels then keep the red of the Clear.
  r.DrawSprite(*texture, {0, 0, 800, 600}, {0, 0});
  EXPECT_EQ(r.BackBuffer().pixels,
            (std::vector<std::uint32_t>{0xFFFF0000, 0xFF808080, 0xFF808080, 0xFFFF0000}));
}

}  // namespace
}  // namespace varnel::tests
