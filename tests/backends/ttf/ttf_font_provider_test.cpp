/*
 * Draws short texts with fonts from TtfFontProvider into small in-memory bitmaps and judges the
 * pixels, so no reference pictures are needed. Filled makes the background, DrawText paints on it,
 * and Ink sums up how dark a black on white result became. Where a test must know which font file
 * was chosen or which glyphs it has, AsTtf turns the general Font into a TtfFont. The results
 * depend on the fonts installed on the machine, so the test of the look-alike files is skipped
 * where they are absent.
 */
#include "backends/ttf/ttf_font_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace varnel::tests {

namespace {

// The names the program's windows ask for.
const char* const kProgramFonts[] = {"Tahoma", "MS Sans Serif", "System", "Times New Roman"};

// Pixels are 0xAARRGGBB. The size is multiplied as size_t, not as int.
varnel::base::Bitmap Filled(int width, int height, std::uint32_t pixel) {
  return {width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel)};
}

// Total coverage drawn: how far each pixel went from white towards black.
long Ink(const varnel::base::Bitmap& b) {
  long ink = 0;
  // Reads the lowest byte alone, which is enough for greys: 0xFF404040 adds 255 - 64 = 191, white
  // adds 0. Coloured text would be measured wrongly.
  for (std::uint32_t p : b.pixels) ink += 255 - long(p & 0xFF);
  return ink;
}

std::shared_ptr<const varnel::ttf::TtfFont> AsTtf(
    const std::shared_ptr<const varnel::platform::Font>& font) {
  return std::dynamic_pointer_cast<const varnel::ttf::TtfFont>(font);
}

bool LookAlikesInstalled() {
  // One file stands for the whole set of look-alikes.
  return std::filesystem::exists(
      std::filesystem::path(varnel::ttf::TtfFontProvider::kLookAlikeFolder) / "tahoma.ttf");
}

TEST(TtfFonts, ProgramFontsDrawCyrillic) {
  varnel::ttf::TtfFontProvider fonts;
  for (const char* name : kProgramFonts) {
    // Lives outside the inner loop, which must run regular before bold so that the bold pass has a
    // value to beat.
    long regularInk = 0;
    for (const bool bold : {false, true}) {
      SCOPED_TRACE(::testing::Message() << name << (bold ? " bold" : ""));
      const auto font = AsTtf(fonts.Get({name, 11, bold}));
      ASSERT_TRUE(font) << "an installed font, not the empty stand-in";
      EXPECT_TRUE(font->HasGlyph(U'Д'));
      EXPECT_TRUE(font->HasGlyph(U'я'));
      EXPECT_GT(font->TextWidth("Д"), 0);
      EXPECT_GT(font->LineHeight(), 0);

      varnel::base::Bitmap picture = Filled(80, 30, varnel::base::kWhite);
      font->DrawText(picture, {2, 2}, "Дом", varnel::base::kBlack, {0, 0, 80, 30});
      const long ink = Ink(picture);
      EXPECT_GT(ink, 0);
      if (bold) {
        EXPECT_GT(ink, regularInk) << "bold draws heavier";
      } else {
        regularInk = ink;
      }
    }
  }
}

TEST(TtfFonts, LookAlikeIsUsedOnlyWithCyrillic) {
  if (!LookAlikesInstalled()) GTEST_SKIP() << "fonts-wine is not installed";
  varnel::ttf::TtfFontProvider fonts;
  const std::filesystem::path folder = varnel::ttf::TtfFontProvider::kLookAlikeFolder;
  EXPECT_EQ(AsTtf(fonts.Get({"Tahoma", 11, false}))->File(), folder / "tahoma.ttf");
  EXPECT_EQ(AsTtf(fonts.Get({"Tahoma", 11, true}))->File(), folder / "tahomabd.ttf");
  // Webdings is a look-alike as well, of pictures, not letters: the name
  // must not win over the letters.
  const auto symbols = AsTtf(fonts.Get({"Webdings", 11, false}));
  ASSERT_TRUE(symbols);
  EXPECT_NE(std::filesystem::path(symbols->File()).parent_path(), folder);
  EXPECT_TRUE(symbols->HasGlyph(U'Д'));
}

TEST(TtfFonts, SizesScaleAndFontsAreShared) {
  varnel::ttf::TtfFontProvider fonts;
  const auto small = fonts.Get({"Tahoma", 11, false});
  const auto large = fonts.Get({"Tahoma", 22, false});
  // Twice the size need not give exactly twice the width, so more than one and a half times is
  // enough: from 21 pixels the larger must exceed 63 / 2 = 31.
  EXPECT_GT(large->TextWidth("Дом"), small->TextWidth("Дом") * 3 / 2);
  EXPECT_GT(large->LineHeight(), small->LineHeight() * 3 / 2);
  // Compares pointers: the same request must give the same object while the first is still held.
  // The next line shows that weight is part of the request.
  EXPECT_EQ(fonts.Get({"Tahoma", 11, false}), small);
  EXPECT_NE(fonts.Get({"Tahoma", 11, true}), small);
  // An unknown name still gives a font that draws.
  const auto unknown = AsTtf(fonts.Get({"No Such Family", 11, false}));
  ASSERT_TRUE(unknown);
  EXPECT_GT(unknown->TextWidth("Д"), 0);
}

TEST(TtfFonts, DrawTextStaysInsideTheClipAndTheBitmap) {
  struct Case {
    const char* what;
    varnel::base::Point origin;
    varnel::base::Rect clip;
  };
  const Case cases[] = {
      {"clip inside", {0, 0}, {10, 5, 20, 10}},
      {"clip beyond every edge", {-6, -4}, {-50, -50, 500, 500}},
      {"text past the right and bottom", {50, 20}, {0, 0, 60, 30}},
      {"empty clip", {0, 0}, {5, 5, 0, 10}},
      {"clip outside the bitmap", {0, 0}, {100, 0, 20, 20}},
  };
  varnel::ttf::TtfFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", 20, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    varnel::base::Bitmap picture = Filled(60, 30, varnel::base::kWhite);
    font->DrawText(picture, c.origin, "ЖЖЖЖЖЖ", varnel::base::kBlack, c.clip);
    // The area where ink is allowed. A clip of {-50, -50, 500, 500} leaves the whole {0, 0, 60,
    // 30}, and one starting at x = 100 leaves nothing.
    const varnel::base::Rect visible = c.clip.Intersect({0, 0, 60, 30});
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Any change from white counts, so even a faint smoothed edge outside the clip is caught.
        if (picture.pixels[std::size_t(y) * picture.width + x] == varnel::base::kWhite) continue;
        ++(visible.Contains({x, y}) ? inside : outside);
      }
    }
    EXPECT_EQ(outside, 0);
    // Works both ways: a visible area must receive ink, and an empty one must not.
    EXPECT_EQ(inside > 0, !visible.Empty());
  }
}

// A line of a megabyte draws what the clip shows, as its head alone would.
TEST(TtfFonts, AHugeLineDrawsLikeItsVisibleHead) {
  varnel::ttf::TtfFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", 11, false});
  varnel::base::Bitmap whole = Filled(200, 20, varnel::base::kWhite);
  // Copied before drawing, so both pictures start out the same.
  varnel::base::Bitmap head = whole;
  const std::string line(1u << 20, 'x');
  font->DrawText(whole, {3, 2}, line, varnel::base::kBlack, {0, 0, 200, 20});
  // From x = 3 there are 197 pixels left to fill, so 100 letters reach the right edge if each
  // advances by at least 2.
  font->DrawText(head, {3, 2}, line.substr(0, 100), varnel::base::kBlack, {0, 0, 200, 20});
  // Without this, two blank pictures would pass the comparison below.
  EXPECT_GT(Ink(head), 0);
  EXPECT_EQ(whole.pixels, head.pixels);
}

TEST(TtfFonts, GlyphEdgesBlendWithTheirAlpha) {
  varnel::ttf::TtfFontProvider fonts;
  const auto font = fonts.Get({"Times New Roman", 16, false});

  // Over a transparent picture the colour stays pure and only the opacity
  // follows the coverage.
  varnel::base::Bitmap clear = Filled(60, 24, 0x00000000);
  font->DrawText(clear, {1, 1}, "Жар", 0xFFFF0000, {0, 0, 60, 24});
  int partial = 0;
  for (std::uint32_t p : clear.pixels) {
    if (p == 0) continue;
    // The colour is not multiplied by the alpha: a half covered red pixel is 0x80FF0000, not
    // 0x80800000.
    EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u) << std::hex << p;
    // Adds one for each touched pixel that is not fully opaque.
    partial += (p >> 24) < 255;
  }
  EXPECT_GT(partial, 0) << "smoothed edges";

  // Over an opaque one the result stays opaque and lies between the two.
  varnel::base::Bitmap opaque = Filled(60, 24, 0xFF0000FF);
  font->DrawText(opaque, {1, 1}, "Жар", 0xFFFF0000, {0, 0, 60, 24});
  for (std::uint32_t p : opaque.pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 8) & 0xFF, 0u) << std::hex << p;
    // Red gains exactly what blue loses: at a coverage of 128 the pixel has red 128 and blue 127.
    // Rounding the two channels separately could break the sum.
    EXPECT_EQ(((p >> 16) & 0xFF) + (p & 0xFF), 255u) << std::hex << p;
  }

  // A half transparent colour covers at most half.
  varnel::base::Bitmap white = Filled(60, 24, varnel::base::kWhite);
  font->DrawText(white, {1, 1}, "Жар", 0x80000000, {0, 0, 60, 24});
  // Alpha 0x80 is 128 of 255, so full coverage takes white down to 255 - 128 = 127, which is 0x7F,
  // and no lower.
  for (std::uint32_t p : white.pixels) EXPECT_GE(p & 0xFF, 0x7Fu) << std::hex << p;
}

TEST(TtfFonts, FontOutlivesItsProvider) {
  std::shared_ptr<const varnel::platform::Font> font;
  {
    // The provider is destroyed at the closing brace, before the drawing, so the font itself must
    // keep alive whatever it needs to load and draw glyphs.
    varnel::ttf::TtfFontProvider fonts;
    font = fonts.Get({"Tahoma", 11, false});
  }
  varnel::base::Bitmap picture = Filled(40, 20, varnel::base::kWhite);
  font->DrawText(picture, {0, 0}, "Да", varnel::base::kBlack, {0, 0, 40, 20});
  EXPECT_GT(Ink(picture), 0);
}

}  // namespace
}  // namespace varnel::tests
