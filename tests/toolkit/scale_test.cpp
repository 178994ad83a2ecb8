// Forms at a scale above 1: laid out in their own pixels, shown in as many
// more of the screen's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/list_box.h"

namespace varnel::tests {

using base::Bitmap;
using base::Colour;
using base::Rect;
using toolkit::Canvas;

namespace {

constexpr Colour kBack = 0xFF336699;
constexpr Colour kInk = 0xFF112233;

// Sets the scale before a test creates its form. Tests give bounds and drawing in the form's
// pixels, while the window's bounds, its picture and the pointer events pushed are in the
// screen's, twice as many each way.
class ScaleTest : public UiTest {
 protected:
  ScaleTest() { app.SetScale(2); }

  // The picture as the form laid it out: every 2x2 block of the window's
  // pixels must be of one colour, and it is that colour.
  Bitmap Halved(const toolkit::Form& shown) {
    const Bitmap& picture = Window(shown).Picture();
    Bitmap half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    for (int y = 0; y < half.height; ++y) {
      for (int x = 0; x < half.width; ++x) {
        const Colour c = Pixel(shown, 2 * x, 2 * y);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(Pixel(shown, 2 * x + 1, 2 * y) == c && Pixel(shown, 2 * x, 2 * y + 1) == c &&
                    Pixel(shown, 2 * x + 1, 2 * y + 1) == c)
            << "the block at " << x << "," << y << " is not of one colour";
        // Added row by row, so the pixel x,y is found at y * width + x.
        half.pixels.push_back(c);
      }
    }
    return half;
  }
};

TEST_F(ScaleTest, TheWindowHasTwiceTheFormsSizeAndPlaceAndCentresOnTheScreen) {
  TestForm form(app, {10, 20, 300, 200});
  form.Show();
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Bounds(), (Rect{20, 40, 600, 400}));
  EXPECT_EQ(Window(form).Picture().width, 600);
  EXPECT_EQ(Window(form).Picture().height, 400);
  form.CentreOnScreen();  // the 1024x768 screen is 512x384 of the form's pixels
  // (512 - 300) / 2 is 106 and (384 - 200) / 2 is 92; the window's place below is twice that.
  EXPECT_EQ(form.Bounds(), (Rect{106, 92, 300, 200}));
  EXPECT_EQ(Window(form).Bounds(), (Rect{212, 184, 600, 400}));
  EXPECT_EQ(form.ScreenSize(), (base::Size{512, 384}));
}

TEST_F(ScaleTest, PicturesAndRectanglesCoverTwoByTwoPixelsEach) {
  TestForm form(app, {0, 0, 40, 30});
  Bitmap picture;
  picture.width = 3;
  picture.height = 2;
  // Six different colours, so a pixel that is swapped, repeated or shifted shows up.
  picture.pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  form.onPaint = [&](Canvas& canvas) {
    canvas.FillRect({0, 0, 40, 30}, kBack);
    canvas.DrawBitmap(picture, {5, 7});
    // The child canvas has its origin at 20,10, so the 4x3 frame has corners at 20,10 and 23,12,
    // and 21,11 is inside it and stays background.
    canvas.Child({20, 10, 10, 10}).FrameRect({0, 0, 4, 3}, kInk);
  };
  form.Show();
  app.ProcessMessages();
  const Bitmap half = Halved(form);
  // 40 is the form's width, and so the length of a row in the halved picture.
  const auto at = [&](int x, int y) { return half.pixels[static_cast<std::size_t>(y) * 40 + x]; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(5 + x, 7 + y), picture.pixels[y * 3 + x]);
  }
  EXPECT_EQ(at(4, 7), kBack);
  EXPECT_EQ(at(20, 10), kInk);
  EXPECT_EQ(at(23, 12), kInk);
  EXPECT_EQ(at(21, 11), kBack);
}

TEST_F(ScaleTest, TextIsAskedOfTheFontAtTwiceItsSizeAndMeasuredAtItsOwn) {
  TestForm form(app, {0, 0, 100, 60});
  // Set by the paint handler, so it holds the width only once the messages are processed.
  int measured = 0;
  form.onPaint = [&](Canvas& canvas) {
    canvas.FillRect({0, 0, 100, 60}, kBack);
    const platform::FontSpec font{"Tahoma", 11};
    measured = canvas.TextWidth(font, "ab");
    canvas.DrawText(font, {10, 5}, "ab", kInk);
  };
  form.Show();
  app.ProcessMessages();
  // Two characters' advances, not doubled: widths come back in the form's pixels although the text
  // is drawn larger.
  EXPECT_EQ(measured, 2 * FakeFont::kAdvance);
  // The fake font's first glyph: a box as wide as it draws it and 22 high,
  // at twice the place asked for.
  EXPECT_EQ(Pixel(form, 20, 10), kInk);
  // The text asked for at 10,5 starts at 20,10 in the window, so its 22 rows are 10 to 31 and row
  // 32 is background again.
  EXPECT_EQ(Pixel(form, 20 + FakeFont::kGlyphWidth - 1, 10 + 21), kInk);
  EXPECT_EQ(Pixel(form, 20, 10 + 22), kBack);
  EXPECT_EQ(Pixel(form, 19, 10), kBack);
  bool asked22 = false;
  // 11 doubled is 22. Other sizes may have been asked for as well, so one match is enough.
  for (const platform::FontSpec& spec : system.fonts.Requests()) asked22 |= spec.pixelHeight == 22;
  EXPECT_TRUE(asked22);
}

TEST_F(ScaleTest, PointerPositionsReachTheControlsInTheFormsPixels) {
  TestForm form(app, {0, 0, 200, 100});
  std::vector<std::string> log;
  Probe probe(form, "P", log, {10, 10, 50, 50});
  ShowAndSettle(form);
  // The odd screen pixel 61,51 rounds down to 30,25 in the form, which is 20,15 from the probe's
  // corner at 10,10.
  system.PushMouseMove(Id(form), {2 * 30 + 1, 2 * 25 + 1});
  system.PushMouseDown(Id(form), {2 * 30, 2 * 25});
  // 119 halves to 59, the probe's last pixel each way, and so to 49,49 within it.
  system.PushMouseUp(Id(form), {2 * 59 + 1, 2 * 59 + 1});
  // Just past the probe's right edge, on the screen's pixels.
  system.PushMouseMove(Id(form), {2 * 60, 2 * 30});
  app.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"P enter", "P move 20,15", "P down 20,15", "P up 49,49",
                                           "P leave"}));
}

TEST_F(ScaleTest, AListShowsItsFrozenPictureAtTheScreensDensity) {
  TestForm form(app, {0, 0, 220, 360});
  form.onPaint = [](Canvas& canvas) { canvas.FillRect({0, 0, 220, 360}, kBack); };
  toolkit::ListBox list(form);
  list.SetBounds({20, 10, 178, 327});
  list.SetTransparent(true);
  list.AddItem("one", nullptr);
  list.SetItemIndex(0);
  ShowAndSettle(form);
  // A copy, so it keeps the first look while the window's own picture goes on changing.
  const Bitmap before = Window(form).Picture();
  list.BeginUpdate();
  list.AddItem("two", nullptr);
  // Between BeginUpdate and EndUpdate the repaint must match to the pixel. A frozen picture kept
  // at the form's size and doubled when shown would lose the detail of text drawn at twice its
  // size.
  form.Repaint();
  EXPECT_EQ(Window(form).Picture().pixels, before.pixels);
  list.EndUpdate();
  app.ProcessMessages();
  EXPECT_NE(Window(form).Picture().pixels, before.pixels);
}

TEST_F(ScaleTest, AFormThatPresentsFramesStaysPixelForPixel) {
  TestForm form(app, {0, 0, 1024, 768});
  form.SetFullScreen(true);
  form.SetPresentsFrames(true);
  form.Show();
  // The application's scale is still 2; presenting frames sets this form apart from it, so its
  // bounds and its window's agree.
  EXPECT_EQ(form.Scale(), 1);
  EXPECT_EQ(form.Bounds(), (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(Window(form).Bounds(), (Rect{0, 0, 1024, 768}));
}

TEST_F(ScaleTest, AFullScreenFormCoversAScreenOfAnOddSize) {
  system.SetScreenSize({1367, 769});
  TestForm form(app);
  form.SetFullScreen(true);
  form.SetColour(kBack);
  form.Show();
  app.ProcessMessages();
  // Half of 1367x769 is rounded up to 684x385, which covers 1368x770. Rounded down, 683x384 would
  // end at 1366x768 and leave the last column and row bare, where the pixel below is taken.
  EXPECT_EQ(form.Bounds(), (Rect{0, 0, 684, 385}));
  EXPECT_EQ(Pixel(form, 1366, 768), kBack);
}

}  // namespace
}  // namespace varnel::tests
