/*
 * Checks a software triangle and sprite rasteriser by drawing into small or screen-sized back
 * buffers and reading the pixels back. Expected results come from pixel lists worked out by hand,
 * from the geometric distance to an outline, and from ReferenceCoverage, a slow per-pixel
 * statement of the fill rule that is compared with what was drawn. Shared edges, clipping,
 * culling, snapping and bad input each get their own cases. Pixels count as drawn when they differ
 * from opaque black, so a rasteriser must be newly built or cleared to kBackground before a draw
 * that is counted.
 */
#include "renderer/software_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace varnel::tests {

using base::Bitmap;
using base::Point;
using base::Rect;
using platform::PrimitiveType;
using platform::Vertex;
using renderer::SoftwareRasteriser;

namespace {

// A new rasteriser already holds this value, so tests that build one can count drawn pixels
// without calling Clear first. Geometry drawn in this colour would go unnoticed by CountDrawn.
constexpr std::uint32_t kBackground = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;

Vertex At(float x, float y, std::uint32_t colour = kRed) { return {x, y, 0.0f, 1.0f, colour}; }

// A point on a circle as the figures place it: whole degrees turned into
// float radians, the coordinates worked out in double and stored as float.
Vertex OnCircle(double cx, double cy, double radius, int degrees, std::uint32_t colour = kRed) {
  const float radians = static_cast<float>(degrees / 57.29577951308232);
  // The sine is subtracted because y grows downwards on the screen: 90 degrees gives the topmost
  // point, (cx, cy - radius), and falling angles run clockwise.
  return At(static_cast<float>(cx + radius * std::cos(static_cast<double>(radians))),
            static_cast<float>(cy - radius * std::sin(static_cast<double>(radians))), colour);
}

// A fan around the centre through `points` outline points at angles
// firstAngle - i, i = 1..points (clockwise on the screen).
std::vector<Vertex> ArcFan(double cx, double cy, double radius, int firstAngle, int points) {
  // The centre is vertex 0, so the fan has points + 1 vertices and points - 1 triangles: 181
  // outline points make the 180 triangles of a half disc.
  std::vector<Vertex> fan{At(static_cast<float>(cx), static_cast<float>(cy))};
  for (int i = 1; i <= points; ++i) fan.push_back(OnCircle(cx, cy, radius, firstAngle - i));
  return fan;
}

// Pixels are stored row by row from the top. There is no bounds check, so x and y must lie inside
// the back buffer.
std::uint32_t PixelAt(const SoftwareRasteriser& r, int x, int y) {
  const Bitmap& b = r.BackBuffer();
  return b.pixels[static_cast<std::size_t>(y) * b.width + x];
}

// Looks at colour only, so a pixel painted by several triangles still counts once.
int CountDrawn(const SoftwareRasteriser& r) {
  int count = 0;
  for (const std::uint32_t p : r.BackBuffer().pixels) count += p != kBackground ? 1 : 0;
  return count;
}

// One draw call on an 800 x 600 buffer and the pixels it must and must not touch.
struct PixelCase {
  std::string name;
  std::vector<Vertex> vertices;
  PrimitiveType type = PrimitiveType::TriangleList;
  std::uint32_t startVertex = 0;
  // Counts triangles, not vertices: a list reads three vertices for each, a fan count + 2 in all.
  std::uint32_t count = 1;
  std::vector<Point> covered;
  std::vector<Point> untouched;
  int total = -1;  // pixels drawn in all; -1 when not checked
};

// The 55 pixels of the small triangle follow from the edge rule: row y holds x from 10 up to but
// not including 30 - y, so row 10 has 10 pixels, row 19 has one, and 10 + 9 + ... + 1 = 55. In the
// guard band triangle row y loses its first y pixels, 179700 over 600 rows, which leaves 300300.
TEST(SoftwareRasteriser, CoversThePixelsOfEachCase) {
  // NaN compares false with everything, so a range check written the wrong way round would let it
  // through; the cases place it in the first, a middle and the centre vertex.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<PixelCase> cases = {
      // Legs on x = 10 (left edge, kept) and y = 10 (top edge, kept); the
      // hypotenuse x + y = 30 is a right edge and is left out.
      {"clockwise triangle is drawn",
       {At(10, 10), At(20, 10), At(10, 20)},
       PrimitiveType::TriangleList,
       0,
       1,
       {{10, 10}, {19, 10}, {10, 19}, {14, 15}},
       {{20, 10}, {10, 20}, {15, 15}, {9, 12}, {12, 9}},
       55},
      {"the same triangle counter-clockwise is culled",
       {At(10, 10), At(10, 20), At(20, 10)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {{10, 10}, {12, 12}},
       0},
      {"zero area draws nothing",
       {At(10, 10), At(20, 20), At(30, 30)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {{10, 10}, {20, 20}},
       0},
      {"a sliver thinner than the snapping grid draws nothing",
       {At(10, 10), At(700, 10.001f), At(10, 10.001f)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {},
       0},
      {"start vertex skips the first triangle",
       {At(10, 10), At(20, 10), At(10, 20), At(100, 100), At(110, 100), At(100, 110)},
       PrimitiveType::TriangleList,
       3,
       1,
       {{100, 100}},
       {{10, 10}},
       55},
      {"a list draws every triangle",
       {At(10, 10), At(20, 10), At(10, 20), At(100, 100), At(110, 100), At(100, 110)},
       PrimitiveType::TriangleList,
       0,
       2,
       {{10, 10}, {100, 100}},
       {},
       110},
      {"a triangle larger than the screen is clipped to it",
       {At(-1000, -1000), At(3000, -1000), At(-1000, 3000)},
       PrimitiveType::TriangleList,
       0,
       1,
       {{0, 0}, {799, 599}},
       {},
       800 * 600},
      {"a vertex that is not a number draws nothing",
       {At(10, 10), At(kNaN, 10), At(10, 20)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {},
       0},
      {"a first vertex that is not a number draws nothing",
       {At(10, kNaN), At(20, 10), At(10, 20)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {},
       0},
      {"a fan around a centre that is not a number draws nothing",
       {At(kNaN, kNaN), At(10, 10), At(20, 10), At(20, 20)},
       PrimitiveType::TriangleFan,
       0,
       2,
       {},
       {},
       0},
      {"a fan leaves out only the triangles of a point that is not a number",
       {At(50, 50), At(10, 10), At(90, 10), At(kNaN, 50), At(90, 90), At(10, 90)},
       PrimitiveType::TriangleFan,
       0,
       4,
       {{50, 11}, {50, 89}},
       {{89, 50}}},
      // Reaching the guard band, the triangle covers x >= y on the screen:
      // its diagonal x = y is a left edge and kept.
      {"a triangle at the guard band is exact",
       {At(-1048576, -1048576), At(1048576, -1048576), At(1048576, 1048576)},
       PrimitiveType::TriangleList,
       0,
       1,
       {{0, 0}, {799, 0}, {599, 599}},
       {{598, 599}},
       480000 - 599 * 600 / 2},
      {"a fan at the guard band is exact",
       {At(0, 0), At(-1048576, -1048576), At(1048576, -1048576), At(1048576, 1048576),
        At(-1048576, 1048576), At(-1048576, -1048576)},
       PrimitiveType::TriangleFan,
       0,
       4,
       {{0, 0}, {799, 599}},
       {},
       480000},
      {"a vertex beyond the guard band draws nothing",
       {At(10, 10), At(1e9f, 10), At(10, 20)},
       PrimitiveType::TriangleList,
       0,
       1,
       {},
       {},
       0},
      // The left half disc of the two-half-discs figure: its leftmost vertex
      // (95, 300) is the corner of a top and a left edge, its centre the
      // corner of edges that leave it out.
      {"left half disc reaches x = 95 and stops before its centre",
       ArcFan(395, 300, 300, 271, 181),
       PrimitiveType::TriangleFan,
       0,
       180,
       {{95, 300}, {394, 300}, {394, 299}, {394, 301}, {300, 300}},
       {{94, 300}, {395, 300}, {395, 299}, {395, 301}}},
      {"right half disc covers its centre and stops before x = 705",
       ArcFan(405, 300, 300, 91, 181),
       PrimitiveType::TriangleFan,
       0,
       180,
       {{405, 300}, {704, 300}, {405, 1}, {500, 300}},
       {{404, 300}, {705, 300}, {404, 299}}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new buffer for each case keeps one case's pixels out of the next one's count.
    SoftwareRasteriser r(800, 600);
    // Culled, empty and NaN triangles still have to return true. False is kept for calls whose
    // vertex range or primitive type is invalid, as DrawThatWouldReadPastTheVerticesDrawsNothing
    // checks.
    ASSERT_TRUE(r.DrawTriangles(c.type, c.vertices, c.startVertex, c.count));
    // Compares with the exact colour rather than with "not background", so three equal vertex
    // colours must come through unchanged.
    for (const Point p : c.covered) EXPECT_EQ(PixelAt(r, p.x, p.y), kRed) << p.x << "," << p.y;
    for (const Point p : c.untouched) {
      EXPECT_EQ(PixelAt(r, p.x, p.y), kBackground) << p.x << "," << p.y;
    }
    // The half discs and the fan with one NaN point leave total at -1 and rely on their listed
    // pixels alone.
    if (c.total >= 0) {
      EXPECT_EQ(CountDrawn(r), c.total);
    }
  }
}

// The quad runs from 1 to 799 across and from 1 to 599 down. Its left and top edges are kept and
// its right and bottom edges left out, so columns 1 to 798 and rows 1 to 598 are filled. The last
// vertex repeats the first outline point to close the fan with a fourth triangle.
TEST(SoftwareRasteriser, FullScreenQuadLeavesTheOutermostRowsAndColumns) {
  const std::vector<Vertex> fan = {At(400, 300), At(1, 1),   At(799, 1),
                                   At(799, 599), At(1, 599), At(1, 1)};
  SoftwareRasteriser r(800, 600);
  ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleFan, fan, 0, 4));
  for (int x = 0; x < 800; ++x) {
    EXPECT_EQ(PixelAt(r, x, 0), kBackground) << x;
    EXPECT_EQ(PixelAt(r, x, 599), kBackground) << x;
    // Row 1 and row 598 are red only between the side columns; x = 0 and x = 799 stay background
    // there too.
    if (x >= 1 && x <= 798) {
      EXPECT_EQ(PixelAt(r, x, 1), kRed) << x;
      EXPECT_EQ(PixelAt(r, x, 598), kRed) << x;
    }
  }
  for (int y = 0; y < 600; ++y) {
    EXPECT_EQ(PixelAt(r, 0, y), kBackground) << y;
    EXPECT_EQ(PixelAt(r, 799, y), kBackground) << y;
    if (y >= 1 && y <= 598) {
      EXPECT_EQ(PixelAt(r, 1, y), kRed) << y;
      EXPECT_EQ(PixelAt(r, 798, y), kRed) << y;
    }
  }
  // The loops above look only at the border, so this count is what shows a hole in the interior.
  EXPECT_EQ(CountDrawn(r), 798 * 598);
}

// A convex outline, clockwise on the screen.
struct Outline {
  std::string name;
  std::vector<Vertex> points;
  // Stays -1 for outlines off the pixel grid, where the total is not checked.
  int exactTotal = -1;  // pixels covered when the outline is pixel-aligned
};

// Signed distance of (x, y) inside the outline; negative outside.
double DistanceInside(const std::vector<Vertex>& outline, double x, double y) {
  // Takes the smallest signed distance to any edge line, which is right only for a convex outline
  // listed clockwise on the screen. For the edge (10, 10) to (20, 10) and the point (15, 12) the
  // cross product is 10 * 2 = 20, and dividing by the length 10 gives 2, inside. Beyond a corner
  // the result is the distance to a line, not to the corner. Neighbouring points must differ,
  // since the edge length is the divisor.
  double nearest = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vertex& a = outline[i];
    // The modulo joins the last point to the first, so the closing edge is measured as well.
    const Vertex& b = outline[(i + 1) % outline.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = (dx * (y - a.y) - dy * (x - a.x)) / std::hypot(dx, dy);
    nearest = std::min(nearest, d);
  }
  return nearest;
}

// Splits each outline into a fan from its first point and adds up how many triangles paint each
// pixel. A pixel on an inner edge must belong to exactly one of the two triangles beside it, with
// neither a gap nor a double hit.
TEST(SoftwareRasteriser, TrianglesSharingEdgesCoverEachPixelOnce) {
  std::vector<Outline> outlines = {
      {"square split from its top-left corner",
       {At(10, 10), At(20, 10), At(20, 20), At(10, 20)},
       100},
      {"square split from its top-right corner",
       {At(20, 10), At(20, 20), At(10, 20), At(10, 10)},
       100},
      {"rotated square off the pixel grid",
       {At(50.3f, 10.7f), At(80.1f, 40.2f), At(50.6f, 70.9f), At(20.4f, 40.5f)}},
  };
  Outline disc{"polygon of 36 sides around a point off the grid", {}};
  // The angle falls from 350 to 0 degrees, which lists the points clockwise as DistanceInside and
  // the culling both need.
  for (int i = 1; i <= 36; ++i) disc.points.push_back(OnCircle(50.5, 40.25, 30.0, 360 - 10 * i));
  outlines.push_back(disc);

  for (const Outline& o : outlines) {
    SCOPED_TRACE(o.name);
    SoftwareRasteriser r(100, 80);
    std::vector<int> tally(100 * 80, 0);
    // Each triangle of the fan on its own, so double coverage shows.
    for (std::size_t i = 1; i + 1 < o.points.size(); ++i) {
      const std::vector<Vertex> triangle = {o.points[0], o.points[i], o.points[i + 1]};
      // Without this the previous triangle's pixels would be tallied again and look like double
      // coverage.
      r.Clear(kBackground);
      ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleList, triangle, 0, 1));
      for (std::size_t p = 0; p < tally.size(); ++p) {
        tally[p] += r.BackBuffer().pixels[p] != kBackground ? 1 : 0;
      }
    }
    int total = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) {
        const int count = tally[static_cast<std::size_t>(y) * 100 + x];
        total += count;
        // Holds for each pixel, including those too near the outline for the distance test below
        // to judge.
        ASSERT_LE(count, 1) << x << "," << y;
        const double inside = DistanceInside(o.points, x, y);
        // Snapping to 1/256 pixel moves a coordinate by up to 1/512, about 0.002, so the drawn
        // outline can differ slightly from the exact one. Pixels within 0.01 of it may go either
        // way.
        if (inside > 0.01) {
          EXPECT_EQ(count, 1) << "gap at " << x << "," << y;
        } else if (inside < -0.01) {
          EXPECT_EQ(count, 0) << "outside at " << x << "," << y;
        }
      }
    }
    // The two squares span 10 to 20 both ways and own columns and rows 10 to 19, hence 100 pixels.
    if (o.exactTotal >= 0) {
      EXPECT_EQ(total, o.exactTotal);
    }
  }
}

// The fill rule written out sample by sample, without spans: the count of
// triangles covering each pixel.
class ReferenceCoverage {
 public:
  // Starts each pixel at zero. The size must match the rasteriser later passed to Differences,
  // which walks both arrays with one index.
  ReferenceCoverage(int width, int height)
      : m_width(width), m_height(height), m_count(static_cast<std::size_t>(width) * height) {}

  // Snaps the corners to 1/256 pixel, drops triangles that are not clockwise, then tests each
  // pixel in the box against all three edges. Coordinates must be finite, as llrint has no usable
  // result for NaN.
  void Add(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    // Integers make the edge tests below exact, so a sample lying on an edge gives precisely zero.
    // A y of 10.001 becomes 2560, the same as 10, which is how a thin sliver loses its area.
    const auto fixed = [](float f) { return std::llrint(f * 256.0f); };
    const std::int64_t x[3] = {fixed(v0.x), fixed(v1.x), fixed(v2.x)};
    const std::int64_t y[3] = {fixed(v0.y), fixed(v1.y), fixed(v2.y)};
    // This is twice the signed area. With y pointing down it is positive for clockwise corners, so
    // the test removes both counter-clockwise and zero-area triangles.
    if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) <= 0) return;
    // The bounding box, a pixel wider all round than it needs to be.
    const std::int64_t left = std::max<std::int64_t>(0, *std::min_element(x, x + 3) / 256 - 1);
    const std::int64_t right =
        std::min<std::int64_t>(m_width - 1, *std::max_element(x, x + 3) / 256 + 1);
    const std::int64_t top = std::max<std::int64_t>(0, *std::min_element(y, y + 3) / 256 - 1);
    const std::int64_t bottom =
        std::min<std::int64_t>(m_height - 1, *std::max_element(y, y + 3) / 256 + 1);
    for (std::int64_t py = top; py <= bottom; ++py) {
      for (std::int64_t px = left; px <= right; ++px) {
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
          const int j = (i + 1) % 3;
          const std::int64_t dx = x[j] - x[i], dy = y[j] - y[i];
          // The sample point is the pixel's whole-number coordinate, not its middle. The value is
          // positive on the inner side of a clockwise edge and zero on it.
          const std::int64_t e = dx * (py * 256 - y[i]) - dy * (px * 256 - x[i]);
          // Clockwise on the screen, an edge going up is a left edge and a level one going right
          // is a top edge. In the triangle (10, 10), (20, 10), (10, 20), pixel (10, 10) lies on
          // one of each and is kept, while (15, 15) lies on the edge going down to (10, 20) and is
          // dropped.
          const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
          inside = e > 0 || (e == 0 && topOrLeft);
        }
        if (inside) ++m_count[static_cast<std::size_t>(py * m_width + px)];
      }
    }
  }

  // Culling applies to each triangle separately, so a fan that turns back loses only the triangles
  // facing the wrong way.
  void AddFan(const std::vector<Vertex>& fan) {
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) Add(fan[0], fan[i], fan[i + 1]);
  }

  // Pixels the rasteriser drew but the rule does not cover, and the reverse.
  int Differences(const SoftwareRasteriser& r) const {
    int differences = 0;
    for (std::size_t i = 0; i < m_count.size(); ++i) {
      // Compares covered with not covered. Overlapping triangles of one colour look the same as a
      // single one, so a count of 2 agrees with a drawn pixel.
      differences += (r.BackBuffer().pixels[i] != kBackground) != (m_count[i] > 0) ? 1 : 0;
    }
    return differences;
  }

 private:
  int m_width, m_height;
  std::vector<int> m_count;
};

TEST(SoftwareRasteriser, FollowsTheFillRuleSampleBySample) {
  // The fixed seed repeats the same engine output on each run, so a failing round can be found
  // again. How the distributions turn it into coordinates is left to the standard library and may
  // vary between implementations.
  std::mt19937 random(20240611);
  // Coordinates on grids of whole, half and 1/256 pixels meet sample points
  // and each other exactly; free floats do not.
  const auto coordinate = [&](float low, float high) {
    const float f = std::uniform_real_distribution<float>(low, high)(random);
    // The four ways are equally likely. For 10.3 they give 10, 10.5, about 10.3008 and 10.3
    // itself.
    switch (random() % 4) {
      case 0: return std::round(f);
      case 1: return std::round(f * 2.0f) / 2.0f;
      case 2: return std::round(f * 256.0f) / 256.0f;
      default: return f;
    }
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // The ranges reach 20 pixels past each side of the 100 x 80 buffer, so clipping is tested too.
    // Both windings turn up, and a counter-clockwise triangle must leave the buffer empty.
    const std::vector<Vertex> triangle = {At(coordinate(-20, 120), coordinate(-20, 100)),
                                          At(coordinate(-20, 120), coordinate(-20, 100)),
                                          At(coordinate(-20, 120), coordinate(-20, 100))};
    SoftwareRasteriser r(100, 80);
    ReferenceCoverage reference(100, 80);
    ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleList, triangle, 0, 1));
    reference.Add(triangle[0], triangle[1], triangle[2]);
    ASSERT_EQ(reference.Differences(r), 0);
  }

  // Fans in one colour: round or ragged, turning less or more than a whole
  // circle, now and then with a triangle turned back or a repeated point.
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const float cx = coordinate(0, 100), cy = coordinate(0, 80);
    const bool ragged = random() % 2 == 0;
    // From 3 to 42 outline points, so the fan has at least two triangles and fan.size() - 2 below
    // cannot wrap.
    const int points = 3 + static_cast<int>(random() % 40);
    const double maxStep = random() % 3 == 0 ? 0.8 : 0.3;
    double angle = std::uniform_real_distribution<double>(0, 6.3)(random);
    double radius = std::uniform_real_distribution<double>(2, 60)(random);
    std::vector<Vertex> fan = {At(cx, cy)};
    for (int i = 0; i < points; ++i) {
      // Repeats the last point, giving a zero-area triangle, or one from the middle of the fan.
      // The size check makes sure an outline point exists; from size 2 on, fan.size() / 2 is at
      // least 1 and never picks the centre.
      if (random() % 10 == 0 && fan.size() > 1) {
        fan.push_back(random() % 2 == 0 ? fan.back() : fan[fan.size() / 2]);
        continue;
      }
      const double step = std::uniform_real_distribution<double>(0.0, maxStep)(random);
      // Subtracting goes clockwise and gives visible triangles. About one step in twelve goes the
      // other way and makes a triangle that has to be culled.
      angle += random() % 12 == 0 ? step : -step;
      if (ragged) radius = std::uniform_real_distribution<double>(2, 60)(random);
      // A range only 0.001 wide all but fixes the point, while coordinate still chooses a grid at
      // random and may shift it by up to half a pixel.
      fan.push_back(At(coordinate(static_cast<float>(cx + radius * std::cos(angle)),
                                  static_cast<float>(cx + radius * std::cos(angle)) + 1e-3f),
                       coordinate(static_cast<float>(cy - radius * std::sin(angle)),
                                  static_cast<float>(cy - radius * std::sin(angle)) + 1e-3f)));
    }
    SoftwareRasteriser r(100, 80);
    ReferenceCoverage reference(100, 80);
    ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleFan, fan, 0,
                                static_cast<std::uint32_t>(fan.size() - 2)));
    reference.AddFan(fan);
    ASSERT_EQ(reference.Differences(r), 0);
  }
}

// Compares whole figures with ReferenceCoverage at 800 x 600, where long thin triangles meet at
// the centre and edge errors would show as stray or missing pixels.
TEST(SoftwareRasteriser, DrawsTheFiguresAsTheFillRuleSays) {
  // Fans of the figure catalogue at full size: the disc, the rings' inner
  // discs, the two half discs, the pentagon and the nonagon.
  struct Figure {
    const char* name;
    double cx, cy, radius;
    // In degrees, except for points. A closed figure needs one point more than it has sides: 361
    // for the disc, 6 for the pentagon.
    int firstAngle, step, points;
  };
  const Figure figures[] = {
      {"disc", 400, 300, 300, 360, 1, 361},
      {"ring disc 257", 400, 300, 257, 360, 1, 361},
      {"ring disc 67", 400, 300, 67, 360, 1, 361},
      {"left half disc", 395, 300, 300, 271, 1, 181},
      {"right half disc", 405, 300, 300, 91, 1, 181},
      {"pentagon", 400, 320, 320, 90, 72, 6},
      {"nonagon", 400, 300, 300, 90, 40, 10},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.name);
    std::vector<Vertex> fan = {At(static_cast<float>(f.cx), static_cast<float>(f.cy))};
    for (int i = 1; i <= f.points; ++i) {
      // In a closed figure the last point falls on the first but is computed from another angle,
      // 18 and -342 degrees for the pentagon, so the two can differ in their last digits before
      // snapping.
      fan.push_back(OnCircle(f.cx, f.cy, f.radius, f.firstAngle - f.step * i));
    }
    SoftwareRasteriser r(800, 600);
    ReferenceCoverage reference(800, 600);
    ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleFan, fan, 0,
                                static_cast<std::uint32_t>(fan.size() - 2)));
    reference.AddFan(fan);
    EXPECT_EQ(reference.Differences(r), 0);
  }
}

// A fan needs start + count + 2 vertices and a list start + 3 * count. With five fan vertices a
// count of 3 from 0 just fits and 4 does not. The sums must not wrap in 32 bits: UINT32_MAX + 2
// becomes 1 and would pass for a small fan.
TEST(SoftwareRasteriser, DrawThatWouldReadPastTheVerticesDrawsNothing) {
  const std::vector<Vertex> fan = {At(50, 40), At(0, 0), At(100, 0), At(100, 80), At(0, 80)};
  const std::vector<Vertex> list = {At(0, 0), At(100, 0), At(0, 80),
                                    At(0, 0), At(100, 0), At(0, 80)};
  struct Call {
    const char* name;
    PrimitiveType type;
    std::uint32_t start;
    std::uint32_t count;
    // The expected return value. A draw of no triangles is valid yet paints nothing, which is why
    // draws is a separate field.
    bool valid;
    bool draws;
  };
  const Call calls[] = {
      {"fan using every vertex", PrimitiveType::TriangleFan, 0, 3, true, true},
      {"fan of no triangles", PrimitiveType::TriangleFan, 0, 0, true, false},
      {"fan one triangle too many", PrimitiveType::TriangleFan, 0, 4, false, false},
      {"fan started one vertex late", PrimitiveType::TriangleFan, 1, 3, false, false},
      {"fan starting at the last vertex", PrimitiveType::TriangleFan, 4, 1, false, false},
      {"fan with the largest count", PrimitiveType::TriangleFan, 0, UINT32_MAX, false, false},
      {"fan with the largest start", PrimitiveType::TriangleFan, UINT32_MAX, 1, false, false},
      {"list using every vertex", PrimitiveType::TriangleList, 0, 2, true, true},
      {"list of no triangles", PrimitiveType::TriangleList, 6, 0, true, false},
      {"list started one vertex late", PrimitiveType::TriangleList, 1, 2, false, false},
      // 3 * count wraps to 2 in 32 bits.
      {"list whose vertex count wraps", PrimitiveType::TriangleList, 0, 0x55555556u, false, false},
      {"unknown primitive type", static_cast<PrimitiveType>(5), 0, 1, false, false},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    SoftwareRasteriser r(100, 80);
    // The unknown type gets the list, which has vertices enough for one visible triangle, so only
    // the type can be the reason for refusing it.
    const std::vector<Vertex>& vertices = call.type == PrimitiveType::TriangleFan ? fan : list;
    EXPECT_EQ(r.DrawTriangles(call.type, vertices, call.start, call.count), call.valid);
    // A refused call must paint nothing at all, not even the leading triangles that would have
    // fitted.
    EXPECT_EQ(CountDrawn(r) > 0, call.draws);
  }
}

// The three vertices are pure red, green and blue with zero alpha, so each channel of a pixel
// directly shows the weight of one vertex.
TEST(SoftwareRasteriser, InterpolatesDifferentVertexColours) {
  const std::vector<Vertex> triangle = {At(0, 0, 0x00FF0000), At(90, 0, 0x0000FF00),
                                        At(0, 90, 0x000000FF)};
  SoftwareRasteriser r(100, 100);
  ASSERT_TRUE(r.DrawTriangles(PrimitiveType::TriangleList, triangle, 0, 1));
  const auto channels = [&](int x, int y) {
    const std::uint32_t p = PixelAt(r, x, y);
    // Order is alpha, red, green, blue, so indices 1 to 3 are the colour channels.
    return std::vector<int>{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
                            static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  };
  // The centroid takes a third of each; alpha is always opaque.
  const std::vector<int> centroid = channels(30, 30);
  EXPECT_EQ(centroid[0], 0xFF);
  // 255 / 3 = 85; the tolerance of 1 leaves the rounding open.
  for (int c = 1; c < 4; ++c) EXPECT_NEAR(centroid[c], 85, 1) << c;
  // On the top edge, between the red and the green vertex.
  const std::vector<int> edge = channels(45, 0);
  // Halfway between the two vertices each weight is 255 / 2 = 127.5, so 127 and 128 both pass.
  // Blue has no weight on this edge and must be exactly 0.
  EXPECT_NEAR(edge[1], 128, 1);
  EXPECT_NEAR(edge[2], 128, 1);
  EXPECT_EQ(edge[3], 0);
  EXPECT_EQ(channels(0, 0), (std::vector<int>{0xFF, 255, 0, 0}));
}

// The colour is passed with zero alpha and must be stored with 0xFF. Sides of 7 and 5 would expose
// a mix-up of width and height.
TEST(SoftwareRasteriser, ClearFillsEveryPixelOpaque) {
  SoftwareRasteriser r(7, 5);
  EXPECT_EQ(CountDrawn(r), 0);  // starts black
  r.Clear(0x00123456);
  for (const std::uint32_t p : r.BackBuffer().pixels) ASSERT_EQ(p, 0xFF123456u);
  // A side of zero and a side one above kMaxSide must both be refused by the constructor.
  EXPECT_THROW(SoftwareRasteriser(0, 5), std::invalid_argument);
  EXPECT_THROW(SoftwareRasteriser(5, SoftwareRasteriser::kMaxSide + 1), std::invalid_argument);
}

// Works out for each buffer pixel which texel should land there and compares the whole buffer, so
// both missing texels and writes outside the sprite are caught.
TEST(SoftwareRasteriser, SpriteCopiesOpaqueTexelsClippedToBothPictures) {
  // 4 x 3 texels, two of them transparent as a colour key leaves them; one
  // half transparent, which the sprite still draws opaque.
  Bitmap texture{4, 3, {}};
  // Greys from 0xFF010101 to 0xFF0C0C0C, a different one for each texel, so a shifted or mirrored
  // copy cannot pass.
  for (int i = 0; i < 12; ++i) texture.pixels.push_back(0xFF000000u | (0x10101u * (i + 1)));
  texture.pixels[1] = 0x00000000;
  texture.pixels[6] = 0x00000000;
  texture.pixels[9] = 0x800A0B0C;
  // Differs from every texel, so a skipped texel can be told from a drawn one.
  constexpr std::uint32_t kFloor = 0xFF203040;
  constexpr int kWidth = 10, kHeight = 8;

  struct SpriteCase {
    Rect source;
    // Where the source's top-left corner lands, even if that corner lies outside the texture. With
    // source (-1, -1) at (0, 0), texel (0, 0) appears at (1, 1).
    Point at;
  };
  // Covers a sprite fully inside, cut off at either end, taken from part of the texture, and with
  // a source larger than the texture. A negative width must draw nothing. The INT_MAX and INT_MIN
  // rows have sums that do not fit in an int.
  const SpriteCase cases[] = {
      {{0, 0, 4, 3}, {2, 2}},
      {{0, 0, 4, 3}, {-2, -1}},
      {{0, 0, 4, 3}, {8, 6}},
      {{1, 1, 2, 2}, {0, 0}},
      {{-1, -1, 6, 5}, {0, 0}},
      {{2, 0, 10, 10}, {5, 5}},
      {{0, 0, -4, 3}, {2, 2}},
      {{0, 0, 4, 3}, {10, 0}},
      {{0, 0, 4, 3}, {INT_MAX, INT_MAX}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0}},
      {{0, 0, INT_MAX, INT_MAX}, {INT_MIN, 0}},
  };
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.source.left << "," << c.source.top << " " << c.source.width << "x"
                 << c.source.height << " at " << c.at.x << "," << c.at.y);
    SoftwareRasteriser r(kWidth, kHeight);
    r.Clear(kFloor);
    r.DrawSprite(texture, c.source, c.at);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The texel that lands on (x, y), if any.
        const std::int64_t sx = std::int64_t{x} - c.at.x + c.source.left;
        // Done in 64 bits because y - at.y and top + height can leave the range of int in the
        // extreme cases.
        const std::int64_t sy = std::int64_t{y} - c.at.y + c.source.top;
        std::uint32_t expected = kFloor;
        if (sx >= c.source.left && sx < std::int64_t{c.source.left} + c.source.width &&
            sy >= c.source.top && sy < std::int64_t{c.source.top} + c.source.height && sx >= 0 &&
            sx < texture.width && sy >= 0 && sy < texture.height) {
          const std::uint32_t texel = texture.pixels[static_cast<std::size_t>(sy * 4 + sx)];
          // Only an alpha of zero hides a texel; 0x800A0B0C is expected as 0xFF0A0B0C, without
          // blending.
          if (texel >> 24 != 0) expected = texel | 0xFF000000u;
        }
        ASSERT_EQ(PixelAt(r, x, y), expected) << x << "," << y;
      }
    }
  }
}

// The first bitmap claims 4 x 4 texels but holds 15, one short of 16. Its texels are white, so
// even a partial copy would show in the count.
TEST(SoftwareRasteriser, SpriteOfAMalformedTextureDrawsNothing) {
  SoftwareRasteriser r(4, 4);
  r.DrawSprite(Bitmap{4, 4, std::vector<std::uint32_t>(15, 0xFFFFFFFF)}, {0, 0, 4, 4}, {0, 0});
  r.DrawSprite(Bitmap{}, {0, 0, 4, 4}, {0, 0});
  EXPECT_EQ(CountDrawn(r), 0);
}

}  // namespace
}  // namespace varnel::tests
