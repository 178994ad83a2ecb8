/*
 * Checks what drawing through a Canvas does to the pixels of a small Bitmap. The main test runs
 * each drawing operation twice, once through nested child canvases and once on a larger bitmap
 * without child areas, and compares the two pixel by pixel against a clip rectangle worked out
 * separately. Shorter tests fix the exact outline of a frame, the alpha of copied bitmaps and the
 * rounding of font sizes.
 */
#include "toolkit/canvas.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/font.h"
#include "tests/support/fake_window_system.h"

namespace varnel::tests {

using base::Bitmap;
using base::Colour;
using base::Point;
using base::Rect;
using platform::PointsToPixels;
using toolkit::Canvas;

namespace {

// No operation here draws this colour, so a pixel that still has it was not touched.
constexpr Colour kSentinel = 0xFF123456;
constexpr Colour kInk = 0xFFAA0000;

Bitmap Filled(int width, int height, Colour colour) {
  return {width, height, std::vector<Colour>(static_cast<std::size_t>(width) * height, colour)};
}

Colour At(const Bitmap& b, int x, int y) {
  return b.pixels[static_cast<std::size_t>(y) * b.width + x];
}

// A bitmap whose every pixel differs, with alpha 0 to show it is ignored.
Bitmap Numbered(int width, int height) {
  Bitmap b = Filled(width, height, 0);
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    b.pixels[i] = 0x00010000u + static_cast<Colour>(i);
  }
  return b;
}

using Op = std::function<void(Canvas&, const Rect&)>;

struct ClipCase {
  const char* name;
  std::vector<Rect> areas;  // nested children of the root canvas
  Rect rect;                // in the innermost child's coordinates
};

// Every drawing operation, through nested child canvases, changes exactly the
// pixels it would change without any clip, restricted to the clip; nothing
// outside the clip or the target is touched.
TEST(Canvas, DrawingStaysInsideTheClip) {
  tests::FakeFontProvider fonts;
  const Bitmap picture = Numbered(7, 5);
  const std::vector<std::pair<const char*, Op>> ops = {
      {"fill", [](Canvas& c, const Rect& r) { c.FillRect(r, kInk); }},
      {"frame", [](Canvas& c, const Rect& r) { c.FrameRect(r, kInk); }},
      {"bitmap",
       [&](Canvas& c, const Rect& r) {
         c.DrawBitmap(picture, {r.left, r.top});
       }},
      {"text",
       [](Canvas& c, const Rect& r) {
         c.DrawText({"Tahoma", 6}, {r.left, r.top}, "ab c", kInk);
       }},
  };
  const ClipCase cases[] = {
      {"whole target", {{0, 0, 20, 16}}, {-2, -2, 6, 6}},
      {"interior", {{5, 4, 6, 5}}, {-2, -1, 30, 30}},
      {"over the top-left edge", {{-3, -2, 8, 7}}, {1, 1, 9, 9}},
      {"over the bottom-right edge", {{15, 12, 10, 10}}, {0, 0, 9, 9}},
      {"outside the target", {{30, 30, 5, 5}}, {0, 0, 5, 5}},
      {"nested", {{2, 2, 10, 10}, {-5, -5, 8, 8}}, {3, 3, 10, 10}},
      {"nested disjoint", {{2, 2, 4, 4}, {6, 0, 4, 4}}, {0, 0, 4, 4}},
  };
  constexpr int kMargin = 40;
  for (const auto& [opName, op] : ops) {
    for (const ClipCase& c : cases) {
      SCOPED_TRACE(std::string(opName) + ", " + c.name);
      Bitmap target = Filled(20, 16, kSentinel);
      Canvas canvas(target, fonts);
      Rect clip{0, 0, 20, 16};
      Point origin;
      for (const Rect& area : c.areas) {
        canvas = canvas.Child(area);
        // The area is relative to its parent, so it is shifted by the parent's origin before
        // origin moves on to this child. In "nested", {-5, -5, 8, 8} shifted by (2, 2) is {-3, -3,
        // 8, 8}, which leaves a clip of {2, 2, 3, 3} and an origin of (-3, -3).
        clip = clip.Intersect(area.Offset(origin.x, origin.y));
        origin = {origin.x + area.left, origin.y + area.top};
      }
      // Where nothing is left, only emptiness is compared, so the position of an empty clip is
      // left open.
      if (clip.Empty()) {
        EXPECT_TRUE(canvas.Clip().Empty());
      } else {
        EXPECT_EQ(canvas.Clip(), clip);
      }
      op(canvas, c.rect);

      // The same operation on a large target, at the same place, unclipped.
      Bitmap reference = Filled(20 + 2 * kMargin, 16 + 2 * kMargin, kSentinel);
      Canvas whole(reference, fonts);
      // The margin keeps each rectangle of the table inside the reference: the farthest one ends
      // at 35 + 40 = 75, short of its 96 rows.
      op(whole, c.rect.Offset(kMargin + origin.x, kMargin + origin.y));

      int changed = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
          const Colour expected =
              clip.Contains({x, y}) ? At(reference, x + kMargin, y + kMargin) : kSentinel;
          ASSERT_EQ(At(target, x, y), expected) << "at " << x << "," << y;
          changed += At(target, x, y) != kSentinel;
        }
      }
      // Guards the reference itself: these cases all fill part of the clip.
      if (!clip.Empty() && std::string(opName) == "fill") {
        EXPECT_GT(changed, 0);
      }
    }
  }
}

TEST(Canvas, FrameIsOnePixelInsideTheRectangle) {
  tests::FakeFontProvider fonts;
  Bitmap target = Filled(8, 8, kSentinel);
  // The rectangle covers columns 1 to 5 and rows 2 to 5, and the edge is drawn on the last of
  // each.
  Canvas(target, fonts).FrameRect({1, 2, 5, 4}, kInk);
  const std::vector<std::string> expected = {
      "........",  //
      "........",  //
      ".#####..",  //
      ".#...#..",  //
      ".#...#..",  //
      ".#####..",  //
      "........",  //
      "........",
  };
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += At(target, x, y) == kInk ? '#' : '.';
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

TEST(Canvas, BitmapIsCopiedOpaque) {
  tests::FakeFontProvider fonts;
  Bitmap target = Filled(4, 4, kSentinel);
  const Bitmap picture{2, 1, {0x00112233, 0x80445566}};
  Canvas(target, fonts).DrawBitmap(picture, {1, 1});
  // The source alpha, 0x00 and 0x80 here, is replaced by 0xFF and not blended.
  EXPECT_EQ(At(target, 1, 1), 0xFF112233u);
  EXPECT_EQ(At(target, 2, 1), 0xFF445566u);
  EXPECT_EQ(At(target, 0, 1), kSentinel);

  // A bitmap whose pixels fall short of its size is not read at all.
  const Bitmap broken{3, 3, {kInk}};
  // It declares nine pixels and holds one; even that one must not be drawn.
  Canvas(target, fonts).DrawBitmap(broken, {0, 0});
  EXPECT_EQ(At(target, 0, 0), kSentinel);
}

// The expected values are points * 4 / 3 rounded to the nearest pixel, with the sign kept: 8 gives
// 10.67 and so 11, -5 gives -6.67 and so -7.
TEST(Canvas, PointsToPixelsRoundsAsTheOriginalPlatform) {
  const struct {
    int points, pixels;
  } cases[] = {{8, 11}, {6, 8}, {9, 12}, {10, 13},  {11, 15}, {12, 16},
               {5, 7},  {1, 1}, {0, 0},  {-8, -11}, {-5, -7}};
  for (const auto& c : cases) EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.points;
}

}  // namespace
}  // namespace varnel::tests
