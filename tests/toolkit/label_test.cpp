#include "toolkit/label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/text_layout.h"

namespace varnel::tests {

using base::Colour;
using base::kBlack;
using base::kWhite;
using base::Rect;
using toolkit::Canvas;
using toolkit::Ellipsized;
using toolkit::Label;
using toolkit::LayoutLines;

namespace {

// The fake font: 6 px per character, lines 13 px apart at 11 px.
TEST(LayoutLines, BreaksAndWraps) {
  const tests::FakeFont font(11);
  // "\r\n" and "\n\r" each count as one break, so "\r\r\n" makes two and leaves an empty line
  // between. Wrapping compares whole words with the width: "aa bb" is 30 px and fits in 30 but not
  // in 29. A word that is too long stays whole, and the spaces at a wrap are dropped. The Cyrillic
  // case fits in 30 only if characters are counted, not bytes.
  const struct {
    const char* text;
    int width;
    bool wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", 100, false, {"a", "b"}},
      {"a\n\rb", 100, false, {"a", "b"}},
      {"a\rb", 100, false, {"a", "b"}},
      {"a\nb", 100, false, {"a", "b"}},
      {"a\r\n\r\nb", 100, false, {"a", "", "b"}},
      {"a\r\r\nb", 100, false, {"a", "", "b"}},
      {"a\n\r\nb", 100, false, {"a", "", "b"}},
      {"a\r\n", 100, false, {"a", ""}},
      {"", 100, false, {""}},
      {"aa bb cc", 6, false, {"aa bb cc"}},
      {"aa bb cc", 30, true, {"aa bb", "cc"}},
      {"aa bb cc", 29, true, {"aa", "bb", "cc"}},
      {"a verylongword b", 30, true, {"a", "verylongword", "b"}},
      {"  ab cd", 30, true, {"  ab", "cd"}},
      {"ab   cd", 60, true, {"ab   cd"}},
      {"ab   cd", 24, true, {"ab", "cd"}},
      {"ab cd  ", 30, true, {"ab cd"}},
      {"яя яя", 30, true, {"яя яя"}},
      {"aa bb\rcc dd", 12, true, {"aa", "bb", "cc", "dd"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutLines(font, c.text, c.width, c.wrap), c.lines)
        << '"' << c.text << "\" width " << c.width << (c.wrap ? " wrapped" : "");
  }
}

// A long word is cut into lines in time proportional to its length: the
// characters measured stay a small multiple of the word's, where cutting
// by measuring the rest again for every line grows with its square.
TEST(LayoutLines, CuttingALongWordMeasuresEachPartOnlyAFewTimes) {
  struct CountingFont : tests::FakeFont {
    using FakeFont::FakeFont;
    int TextWidth(std::string_view utf8) const override {
      measured += utf8.size();
      return FakeFont::TextWidth(utf8);
    }
    mutable std::size_t measured = 0;
  };
  const CountingFont font(11);
  const std::string word(100000, 'x');
  const std::vector<std::string> lines = LayoutLines(font, "a " + word + " b", 60, true, true);
  ASSERT_EQ(lines.size(), 10002u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "xxxxxxxxxx");
  EXPECT_EQ(lines.back(), "b");
  EXPECT_LT(font.measured, 40 * word.size());

  // With a limit it stops soon after it.
  font.measured = 0;
  EXPECT_LE(LayoutLines(font, word, 60, true, true, 5).size(), 7u);
  EXPECT_LT(font.measured, 1000u + 2 * word.size());
}

TEST(LayoutLines, EllipsizedKeepsTheHeadThatFitsWithTheEllipsis) {
  const tests::FakeFont font(11);  // 6 px a character, "…" included
  EXPECT_EQ(Ellipsized(font, "abcdef", 30), "abcd…");
  EXPECT_EQ(Ellipsized(font, "яяяяяя", 18), "яя…");
  EXPECT_EQ(Ellipsized(font, "abc", 5), "…");
}

constexpr Colour kBack = 0xFF336699;

class LabelTest : public UiTest {
 protected:
  LabelTest() {
    form.onPaint = [](Canvas& canvas) { canvas.FillRect({0, 0, 300, 400}, kBack); };
    label.SetBounds({20, 30, 60, 20});
  }
  // The painted columns of one pixel row of the label, as '#' and '.'.
  std::string Row(int y) {
    // The index is built from the label's corner at 20,30 and a picture 300 pixels wide; it must
    // change along with the bounds set in the constructor.
    std::string row;
    for (int x = 0; x < 60; ++x)
      row += form.Picture().pixels[(30 + y) * 300 + 20 + x] == kBlack ? '#' : '.';
    return row;
  }
  TestForm form{app};
  Label label{form};
};

TEST_F(LabelTest, CentresEachLine) {
  label.SetAlignment(Label::Alignment::Centre);
  label.SetCaption("ab\rabcd");
  form.Repaint();
  // "ab" is 12 px wide in 60: from 24; "abcd" is 24 px: from 18.
  EXPECT_EQ(Row(0), std::string(24, '.') + "#####.#####" + std::string(25, '.'));
  // Row 13 is the top of the second line. Each character ends in a blank column that counts
  // towards its width, hence 18 + 23 + 19 = 60.
  EXPECT_EQ(Row(13), std::string(18, '.') + "#####.#####.#####.#####" + std::string(19, '.'));
}

TEST_F(LabelTest, WrapsAtTheWidthAndClipsToItsBounds) {
  label.SetWordWrap(true);
  label.SetCaption("aaaa bbbb cccc");  // 54 px fit in 60, the third word goes down
  form.Repaint();
  const std::string word = "#####.#####.#####.#####.";
  EXPECT_EQ(Row(0), word + "......" + word + "......");
  EXPECT_EQ(Row(13), word + std::string(36, '.'));
  // The last row inside the label still shows the second line, so text is cut at the edge rather
  // than left out.
  EXPECT_EQ(Row(19), word + std::string(36, '.'));
  // The second line's glyphs reach row 23; the label ends at row 20.
  for (int y = 20; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) ASSERT_EQ(form.Picture().pixels[(30 + y) * 300 + 20 + x], kBack);
  }
}

TEST_F(LabelTest, TransparentDrawsOnlyTheText) {
  label.SetCaption("a");
  form.Repaint();
  // Column 7 lies past the single 6 px character but inside the label, so it shows what is behind
  // the text.
  EXPECT_EQ(form.Picture().pixels[30 * 300 + 20 + 7], kBack);
  label.SetTransparent(false);
  label.SetBackground(kWhite);
  form.Repaint();
  EXPECT_EQ(form.Picture().pixels[30 * 300 + 20 + 7], kWhite);
  EXPECT_EQ(form.Picture().pixels[30 * 300 + 20], kBlack);
}

TEST_F(LabelTest, AutoSizeFitsTheTextAndKeepsTheCorner) {
  // The fake font at 11 px: 6 px a character, 13 px a line.
  const struct {
    const char* text;
    bool wrap;
    Rect bounds;
  } cases[] = {
      {"abc", false, {20, 30, 18, 13}},
      {"ab\rabcd", false, {20, 30, 24, 26}},
      {"", false, {20, 30, 6, 13}},                // measured as a space
      {"aaaa bbbb cccc", true, {20, 30, 60, 26}},  // wrapped: only the height follows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Switched off first, or the label would resize itself while the bounds are being reset.
    label.SetAutoSize(false);
    label.SetBounds({20, 30, 60, 20});
    label.SetWordWrap(c.wrap);
    label.SetCaption(c.text);
    EXPECT_EQ(label.Bounds(), (Rect{20, 30, 60, 20}));
    label.SetAutoSize(true);
    EXPECT_EQ(label.Bounds(), c.bounds);
  }
  // Auto-size is still on from the last case, so a new caption or font must refit the label
  // without further calls, and the corner stays at 20,30.
  label.SetWordWrap(false);
  label.SetCaption("abcd");
  EXPECT_EQ(label.Bounds(), (Rect{20, 30, 24, 13}));
  label.SetFont({"Tahoma", 32});
  EXPECT_EQ(label.Bounds(), (Rect{20, 30, 24, 34}));
}

}  // namespace
}  // namespace varnel::tests