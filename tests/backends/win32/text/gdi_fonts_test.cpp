// GDI's fonts as the program uses them: the names its windows ask for, with
// Cyrillic text, measured and drawn into bitmaps; the same cases as the
// SDL_ttf backend's tests where they are the interface's.

#include "backends/win32/gdi_fonts.h"

#include <gtest/gtest.h>
#include <windows.h>
// <windows.h> names DrawTextW so: the Font interface's DrawText is meant.
#undef DrawText

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
using win32::GdiFont;
using win32::GdiFontProvider;
namespace {

// The names the program's windows ask for.
const char* const kProgramFonts[] = {"Tahoma", "MS Sans Serif", "System", "Times New Roman"};
constexpr char kTitle[] = "Информационная терапия";

Bitmap Filled(int width, int height, std::uint32_t pixel) {
  return {width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel)};
}

// Total coverage drawn: how far each pixel went from white towards black.
long Ink(const Bitmap& b) {
  long ink = 0;
  for (std::uint32_t p : b.pixels) ink += 255 - long(p & 0xFF);
  return ink;
}

std::shared_ptr<const GdiFont> AsGdi(const std::shared_ptr<const Font>& font) {
  return std::dynamic_pointer_cast<const GdiFont>(font);
}

bool FaceInstalled(const wchar_t* face) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(
      dc, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
        *reinterpret_cast<bool*>(flag) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  DeleteDC(dc);
  return found;
}

// Windows has Tahoma and System; a Wine prefix has Wine's look-alikes of
// them, but one that Debian's Wine 8 makes lacks them (it looks for them
// beside its data folder, not in it). There they are added for this process
// alone, from where Debian's fonts-wine puts them.
class WineLookAlikes final : public ::testing::Environment {
 public:
  void SetUp() override {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    if (!wine || FaceInstalled(L"Tahoma")) return;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(L"Z:\\usr\\share\\wine\\fonts", ec)) {
      const std::wstring path = entry.path().wstring();
      if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) > 0) m_added.push_back(path);
    }
  }
  void TearDown() override {
    for (const std::wstring& path : m_added)
      RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  }

 private:
  std::vector<std::wstring> m_added;
};
::testing::Environment* const kWineLookAlikes =
    ::testing::AddGlobalTestEnvironment(new WineLookAlikes);

TEST(GdiFonts, ProgramFontsDrawCyrillic) {
  GdiFontProvider fonts;
  for (const char* name : kProgramFonts) {
    long regularInk = 0;
    int regularWeight = 0;
    for (const bool bold : {false, true}) {
      SCOPED_TRACE(::testing::Message() << name << (bold ? " bold" : ""));
      const auto font = AsGdi(fonts.Get({name, 11, bold}));
      ASSERT_TRUE(font) << "a GDI font, not the empty stand-in";
      RecordProperty(std::string(name) + (bold ? " bold" : ""), font->FaceName());
      EXPECT_EQ(font->CharacterSet(), RUSSIAN_CHARSET) << font->FaceName();
      EXPECT_TRUE(font->HasGlyph(U'Д')) << font->FaceName();
      EXPECT_TRUE(font->HasGlyph(U'я')) << font->FaceName();
      EXPECT_GT(font->TextWidth("Д"), 0);
      EXPECT_GT(font->LineHeight(), 0);

      Bitmap picture = Filled(80, 30, kWhite);
      font->DrawText(picture, {2, 2}, "Дом", kBlack, {0, 0, 80, 30});
      const long ink = Ink(picture);
      EXPECT_GT(ink, 0);
      if (!bold) {
        regularInk = ink;
        regularWeight = font->Weight();
      } else if (regularWeight >= FW_BOLD) {
        EXPECT_GE(ink, regularInk) << font->FaceName() << " is bold already";
      } else {
        EXPECT_GE(font->Weight(), FW_BOLD) << font->FaceName();
        EXPECT_GT(ink, regularInk) << "bold draws heavier";
      }
    }
  }
}

// The window's own fonts resolve to the faces of those names (Wine's
// look-alikes where Windows has none), and "System" to a face that has the
// Cyrillic letters: Windows' own System font in that character set, or,
// where the system has none (Wine's prefix holds only its TrueType faces),
// the nearest face that does.
TEST(GdiFonts, TahomaAndSystemResolveToThemselves) {
  GdiFontProvider fonts;
  EXPECT_EQ(AsGdi(fonts.Get({"Tahoma", 11, false}))->FaceName(), "Tahoma");
  EXPECT_EQ(AsGdi(fonts.Get({"Tahoma", 11, true}))->FaceName(), "Tahoma");
  EXPECT_EQ(AsGdi(fonts.Get({"Tahoma", 32, false}))->FaceName(), "Tahoma");
  const auto system = AsGdi(fonts.Get({"System", 11, false}));
  EXPECT_TRUE(system->HasGlyph(U'Д')) << system->FaceName();
  if (system->FaceName() != "System") {
    EXPECT_EQ(system->FaceName(), "Tahoma");
  }
}

// A face of pictures, not letters, loses to one with the Cyrillic letters.
TEST(GdiFonts, AFaceWithoutCyrillicIsNotChosen) {
  GdiFontProvider fonts;
  const auto symbols = AsGdi(fonts.Get({"Webdings", 11, false}));
  ASSERT_TRUE(symbols);
  EXPECT_NE(symbols->FaceName(), "Webdings");
  EXPECT_TRUE(symbols->HasGlyph(U'Д')) << symbols->FaceName();
}

TEST(GdiFonts, TheTitleDrawsAndItsWidthGrowsWithTheText) {
  GdiFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", 11, false});
  const std::string title = kTitle;
  const std::string word = title.substr(0, title.find(' '));
  EXPECT_GT(font->TextWidth(word), 0);
  EXPECT_GT(font->TextWidth(title), font->TextWidth(word));
  EXPECT_GT(font->TextWidth(title + title), font->TextWidth(title));
  EXPECT_EQ(font->TextWidth(""), 0);

  Bitmap picture = Filled(200, 20, kWhite);
  font->DrawText(picture, {2, 2}, title, kBlack, {0, 0, 200, 20});
  EXPECT_GT(Ink(picture), 0);
  // The ink lies within the text's width.
  const int width = font->TextWidth(title);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 2 + width + 4; x < picture.width; ++x) {
      ASSERT_EQ(picture.pixels[std::size_t(y) * picture.width + x], kWhite) << x << "," << y;
    }
  }
}

TEST(GdiFonts, SizesScaleAndFontsAreShared) {
  GdiFontProvider fonts;
  const auto small = fonts.Get({"Tahoma", 11, false});
  const auto large = fonts.Get({"Tahoma", 22, false});
  EXPECT_GT(large->TextWidth("Дом"), small->TextWidth("Дом") * 3 / 2);
  EXPECT_GT(large->LineHeight(), small->LineHeight() * 3 / 2);
  EXPECT_EQ(fonts.Get({"Tahoma", 11, false}), small);
  EXPECT_NE(fonts.Get({"Tahoma", 11, true}), small);
  // The pixel height is the character height: the line, with the parts of
  // the cell above and below the em, is somewhat taller.
  EXPECT_GE(small->LineHeight(), 11);
  EXPECT_LE(small->LineHeight(), 11 * 3 / 2);
  const auto code = fonts.Get({"Tahoma", PointsToPixels(18), false});
  EXPECT_GE(code->LineHeight(), 24);
  EXPECT_LE(code->LineHeight(), 36);
}

TEST(GdiFonts, AMissingNameFallsBackAndStillDraws) {
  GdiFontProvider fonts;
  for (const std::string name :
       {"No Such Family", "", "A name much longer than a LOGFONT's thirty-one characters"}) {
    SCOPED_TRACE(name);
    const auto unknown = AsGdi(fonts.Get({name, 11, false}));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->FaceName().empty());
    EXPECT_GT(unknown->TextWidth("Д"), 0);
    Bitmap picture = Filled(80, 20, kWhite);
    unknown->DrawText(picture, {1, 1}, "Дом", kBlack, {0, 0, 80, 20});
    EXPECT_GT(Ink(picture), 0);
  }
  // Nor does a size of nothing fail.
  EXPECT_GT(fonts.Get({"Tahoma", 0, false})->LineHeight(), 0);
}

TEST(GdiFonts, DrawTextStaysInsideTheClipAndTheBitmap) {
  struct Case {
    const char* what;
    Point origin;
    Rect clip;
  };
  const Case cases[] = {
      {"clip inside", {0, 0}, {10, 5, 20, 10}},
      {"clip beyond every edge", {-6, -4}, {-50, -50, 500, 500}},
      {"text past the right and bottom", {50, 20}, {0, 0, 60, 30}},
      {"empty clip", {0, 0}, {5, 5, 0, 10}},
      {"clip outside the bitmap", {0, 0}, {100, 0, 20, 20}},
  };
  GdiFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", 20, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap picture = Filled(60, 30, kWhite);
    font->DrawText(picture, c.origin, "ЖЖЖЖЖЖ", kBlack, c.clip);
    const Rect visible = c.clip.Intersect({0, 0, 60, 30});
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (picture.pixels[std::size_t(y) * picture.width + x] == kWhite) continue;
        ++(visible.Contains({x, y}) ? inside : outside);
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside > 0, !visible.Empty());
  }
}

// A line of a megabyte draws what the clip shows, as its head alone would.
TEST(GdiFonts, AHugeLineDrawsLikeItsVisibleHead) {
  GdiFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", 11, false});
  Bitmap whole = Filled(200, 20, kWhite);
  Bitmap head = whole;
  const std::string line(1u << 20, 'x');
  font->DrawText(whole, {3, 2}, line, kBlack, {0, 0, 200, 20});
  font->DrawText(head, {3, 2}, line.substr(0, 100), kBlack, {0, 0, 200, 20});
  EXPECT_GT(Ink(head), 0);
  EXPECT_EQ(whole.pixels, head.pixels);
}

// At the code image's size: Tahoma, like most faces, asks GDI in its
// hinting table for smoothing at larger sizes only; the program's 11-pixel
// text is drawn bilevel, as the original platform's controls draw it.
TEST(GdiFonts, GlyphEdgesBlendWithTheirAlpha) {
  GdiFontProvider fonts;
  const auto font = fonts.Get({"Tahoma", PointsToPixels(18), false});

  // Over a transparent picture the colour stays pure and only the opacity
  // follows the coverage.
  Bitmap clear = Filled(60, 34, 0x00000000);
  font->DrawText(clear, {1, 1}, "Жар", 0xFFFF0000, {0, 0, 60, 34});
  int partial = 0;
  int drawn = 0;
  for (std::uint32_t p : clear.pixels) {
    if (p == 0) continue;
    ++drawn;
    EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u) << std::hex << p;
    partial += (p >> 24) < 255;
  }
  EXPECT_GT(drawn, 0);
  EXPECT_GT(partial, 0) << "smoothed edges";

  // Over an opaque one the result stays opaque and lies between the two.
  Bitmap opaque = Filled(60, 34, 0xFF0000FF);
  font->DrawText(opaque, {1, 1}, "Жар", 0xFFFF0000, {0, 0, 60, 34});
  for (std::uint32_t p : opaque.pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 8) & 0xFF, 0u) << std::hex << p;
    EXPECT_EQ(((p >> 16) & 0xFF) + (p & 0xFF), 255u) << std::hex << p;
  }

  // A half transparent colour covers at most half.
  Bitmap white = Filled(60, 34, kWhite);
  font->DrawText(white, {1, 1}, "Жар", 0x80000000, {0, 0, 60, 34});
  long ink = 0;
  for (std::uint32_t p : white.pixels) {
    EXPECT_GE(p & 0xFF, 0x7Fu) << std::hex << p;
    ink += 255 - long(p & 0xFF);
  }
  EXPECT_GT(ink, 0);

  // A colour of no opacity draws nothing.
  Bitmap untouched = Filled(60, 34, kWhite);
  font->DrawText(untouched, {1, 1}, "Жар", 0x00000000, {0, 0, 60, 34});
  EXPECT_EQ(Ink(untouched), 0);
}

TEST(GdiFonts, FontOutlivesItsProvider) {
  std::shared_ptr<const Font> font;
  {
    GdiFontProvider fonts;
    font = fonts.Get({"Tahoma", 11, false});
  }
  Bitmap picture = Filled(40, 20, kWhite);
  font->DrawText(picture, {0, 0}, "Да", kBlack, {0, 0, 40, 20});
  EXPECT_GT(Ink(picture), 0);
}

// Fonts are made on one thread and used on others, at the same time.
TEST(GdiFonts, FontsMadeOnOneThreadWorkOnOthersAtOnce) {
  GdiFontProvider fonts;
  std::shared_ptr<const Font> font;
  std::thread maker([&] { font = fonts.Get({"Tahoma", 11, false}); });
  maker.join();
  ASSERT_TRUE(font);

  Bitmap alone = Filled(200, 20, kWhite);
  font->DrawText(alone, {2, 2}, kTitle, kBlack, {0, 0, 200, 20});
  const int width = font->TextWidth(kTitle);

  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> users;
  for (int t = 0; t < kThreads; ++t) {
    users.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        Bitmap picture = Filled(200, 20, kWhite);
        font->DrawText(picture, {2, 2}, kTitle, kBlack, {0, 0, 200, 20});
        wrong[t] += picture.pixels != alone.pixels;
        wrong[t] += font->TextWidth(kTitle) != width;
        // Another font of the same provider, asked for meanwhile.
        wrong[t] += fonts.Get({"Tahoma", 11 + i % 3, false}) == nullptr;
      }
    });
  }
  for (std::thread& user : users) user.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

// GDI's handles are few (10,000 for a process on Windows, about 65,500
// under Wine): drawing and measuring leave none behind, nor does a provider
// with its fonts once it is gone.
TEST(GdiFonts, NoGdiObjectIsLeft) {
  const HANDLE process = GetCurrentProcess();
  const auto objects = [process] { return GetGuiResources(process, GR_GDIOBJECTS); };
  const auto drawsInk = [](const Font& font) {
    Bitmap picture = Filled(100, 20, kWhite);
    font.DrawText(picture, {1, 1}, "Дом", kBlack, {0, 0, 100, 20});
    return Ink(picture) > 0;
  };
  {
    GdiFontProvider warmUp;  // what GDI makes once for the process
    EXPECT_TRUE(drawsInk(*warmUp.Get({"Tahoma", 11, false})));
  }
  const DWORD before = objects();

  // Were a font, its DC or a drawing's DIB section left behind, GDI would
  // run out of handles long before the end, and the fonts would draw
  // nothing.
  constexpr int kRounds = 70000;
  int failed = 0;
  for (int i = 0; i < kRounds; ++i) {
    GdiFontProvider fonts;
    const auto font = fonts.Get({"Tahoma", 11 + i % 2, i % 3 == 0});
    failed += !AsGdi(font) || !drawsInk(*font) || font->TextWidth(kTitle) <= 0;
  }
  EXPECT_EQ(failed, 0);

  // Where the system counts its objects, to the object.
  if (before == 0) return;  // Wine does not count them
  {
    GdiFontProvider fonts;
    const auto font = fonts.Get({"Tahoma", 11, false});
    const DWORD withFont = objects();
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(drawsInk(*font));
    EXPECT_EQ(objects(), withFont) << "drawing leaves nothing";
    fonts.Get({"Tahoma", 12, true});
    fonts.Get({"System", 11, false});
  }
  EXPECT_EQ(objects(), before) << "the fonts and their DCs are gone";
}

}  // namespace
}  // namespace varnel::tests
