// The figures' vertices: where each figure puts them, in which store, and
// that every triangle faces the viewer.

#include "display/figures.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace varnel::tests {

using display::FigureDraw;
using display::FigureDrawOf;
using display::FigureStores;
using display::FigureVertexCount;
using display::IsSecondPart;
using display::kRingsFigure;
namespace {

using platform::PrimitiveType;
using platform::Vertex;

// The three colour bytes differ, so swapped channels would not go unnoticed.
constexpr std::uint32_t kColour = 0xFF123456;

// Exact comparison with no tolerance, meant for vertices that should not have been touched at all.
bool SameVertex(const Vertex& a, const Vertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.rhw == b.rhw && a.colour == b.colour;
}

bool SameVertices(std::span<const Vertex> a, std::span<const Vertex> b) {
  // Must come first, as the loop indexes both spans by the length of a.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameVertex(a[i], b[i])) return false;
  }
  return true;
}

TEST(Figures, CountsStoresAndDraws) {
  // Each two-part figure and the number of its second part. The numbers do not follow the order of
  // the figures: 6 goes with 14, 8 with 12.
  const std::map<int, int> secondParts = {{2, 11}, {6, 14}, {8, 12}, {10, 13}};
  const FigureStores stores;
  // Runs two numbers past each end of the catalogue, so -1, 0, 15 and 16 must give an empty store
  // and no draw.
  for (int figure = -1; figure <= 16; ++figure) {
    SCOPED_TRACE(figure);
    const auto draw = FigureDrawOf(figure);
    const std::uint32_t count = FigureVertexCount(figure);
    EXPECT_EQ(stores.StoreOf(figure).size(), count);
    if (figure < 1 || figure > 14) {
      EXPECT_EQ(count, 0u);
      EXPECT_FALSE(draw.has_value());
      continue;
    }
    // An ASSERT, because draw is dereferenced from here on.
    ASSERT_TRUE(draw.has_value());
    // Each draw uses the whole store.
    if (draw->type == PrimitiveType::TriangleFan) {
      // A fan spends two vertices before its first triangle and one on each after that: 360
      // triangles need 362 vertices, 9 need 11.
      EXPECT_EQ(draw->primitiveCount + 2, count);
    } else {
      EXPECT_EQ(draw->type, PrimitiveType::TriangleList);
      EXPECT_EQ(draw->primitiveCount * 3, count);
    }
    const auto second = secondParts.find(figure);
    EXPECT_EQ(draw->secondPart, second == secondParts.end() ? 0 : second->second);
    if (second != secondParts.end()) {
      const auto secondDraw = FigureDrawOf(second->second);
      ASSERT_TRUE(secondDraw.has_value());
      EXPECT_EQ(secondDraw->type, draw->type);
      EXPECT_EQ(secondDraw->primitiveCount, draw->primitiveCount);
      // Both parts live in one store, so building the second overwrites the first. The first must
      // therefore be uploaded before the second is built.
      EXPECT_EQ(stores.StoreOf(second->second).data(), stores.StoreOf(figure).data());
    }
    EXPECT_EQ(IsSecondPart(figure), figure >= 11);
  }
  // The loop only compares counts with each other; these fixed numbers would catch a store and its
  // draw changing together.
  EXPECT_EQ(FigureVertexCount(1), 362u);
  EXPECT_EQ(FigureVertexCount(7), 362u);
  EXPECT_EQ(stores.StoreOf(7).data(), stores.DiscVertices().data());
  EXPECT_EQ(FigureVertexCount(9), 11u);
}

TEST(Figures, BuildWritesTheWholeStoreInTheColour) {
  FigureStores stores;
  for (int figure = 1; figure <= 14; ++figure) {
    // The rings have a store but BuildFigure leaves it alone and returns nothing, as the next test
    // checks.
    if (figure == kRingsFigure) continue;
    SCOPED_TRACE(figure);
    const auto built = stores.BuildFigure(figure, 120, kColour);
    // The result is a view of the store, not a copy, so it shows the new vertices only until the
    // next build there.
    EXPECT_EQ(built.data(), stores.StoreOf(figure).data());
    EXPECT_EQ(built.size(), FigureVertexCount(figure));
    for (const Vertex& v : built) {
      EXPECT_EQ(v.z, 0.0f);
      EXPECT_EQ(v.rhw, 1.0f);
      EXPECT_EQ(v.colour, kColour);
    }
  }
}

TEST(Figures, RingsAndUnknownNumbersBuildNothing) {
  FigureStores stores;
  // Fills the stores first, so that an unwanted write has something to change. The refused calls
  // below use another size and colour for the same reason.
  for (int figure = 1; figure <= 14; ++figure) stores.BuildFigure(figure, 77, kColour);
  const FigureStores before = stores;
  for (int figure : {kRingsFigure, 0, 15, -1, 255}) {
    SCOPED_TRACE(figure);
    EXPECT_TRUE(stores.BuildFigure(figure, 300, 0xFFFFFFFF).empty());
  }
  for (int figure = 1; figure <= 14; ++figure) {
    EXPECT_TRUE(SameVertices(stores.StoreOf(figure), before.StoreOf(figure))) << figure;
  }
}

// Angles run anticlockwise from the right while y grows downwards, so 270 degrees is the bottom of
// the screen. The disc's vertex k lies at minus k degrees: vertex 90 is at 270 degrees, at (400,
// 600) for radius 300.
TEST(Figures, CataloguePoints) {
  struct Case {
    int figure;
    int size;
    std::size_t vertex;
    double x;
    double y;
    // The triangle's base corners need a wider one because their expected values are rounded: 400
    // + 350 * cos 30 degrees is 703.109, written as 703.1.
    double tolerance = 1e-3;
  };
  const Case cases[] = {
      {1, 300, 0, 400, 300},        {1, 300, 90, 400, 600},  // 270 degrees
      {1, 300, 180, 100, 300},      {1, 300, 270, 400, 0},   // 180, 90
      {1, 50, 180, 350, 300},       {2, 300, 0, 395, 300},
      {2, 300, 1, 395, 600},                                   // left half from the bottom
      {2, 300, 91, 95, 300},        {2, 300, 181, 395, 0},     // ... to the top
      {11, 300, 0, 405, 300},       {11, 300, 1, 405, 0},      // right half from the top
      {11, 300, 91, 705, 300},      {11, 300, 181, 405, 600},  // ... to the bottom
      {3, 300, 0, 400, 30},         {3, 300, 1, 703.1, 555, 0.05},
      {3, 300, 2, 96.9, 555, 0.05}, {3, 150, 0, 400, 205},  // radius c * 350 with c = 1/2
      {4, 300, 0, 400, 300},        {4, 300, 1, 1, 1},
      {4, 300, 2, 799, 1},          {4, 300, 3, 799, 599},
      {4, 300, 4, 1, 599},          {4, 300, 5, 1, 1},
      {4, 0, 3, 799, 599},          {5, 300, 0, 400, 320},
      {5, 300, 5, 400, 0},  // top point at -270
      {5, 150, 5, 400, 160},        {6, 300, 0, 400, 600},
      {6, 300, 1, 140.192, 150},    {6, 300, 2, 659.808, 150},
      {14, 300, 0, 400, 0},         {14, 300, 1, 659.808, 450},
      {14, 300, 2, 140.192, 450},   {8, 300, 0, 200, 300},
      {8, 300, 1, 5, 105},          {8, 300, 3, 395, 495},
      {8, 150, 1, 102.5, 202.5},  // d = 150 / 300 * 195
      {12, 300, 0, 600, 300},       {12, 300, 1, 405, 105},
      {12, 300, 3, 795, 495},       {9, 300, 0, 400, 300},
      {9, 300, 9, 400, 0},                                   // top point at -270
      {10, 300, 0, 200, 300},       {10, 300, 5, 200, 105},  // radius 195
      {13, 300, 0, 600, 300},       {13, 300, 5, 600, 105},
      {13, 200, 5, 600, 170},
  };
  FigureStores stores;
  for (const Case& c : cases) {
    const auto v = stores.BuildFigure(c.figure, c.size, kColour);
    // Stops the test before an index past the end is read.
    ASSERT_LT(c.vertex, v.size());
    EXPECT_NEAR(v[c.vertex].x, c.x, c.tolerance)
        << "figure " << c.figure << " size " << c.size << " vertex " << c.vertex;
    EXPECT_NEAR(v[c.vertex].y, c.y, c.tolerance)
        << "figure " << c.figure << " size " << c.size << " vertex " << c.vertex;
  }
}

TEST(Figures, FansCloseOnTheirFirstOutlinePoint) {
  FigureStores stores;
  // A fan does not join its last triangle to its first, so the outline point must be repeated or a
  // wedge stays open. The half discs 2 and 11 are missing because their outline ends at the other
  // end of the diameter. The tolerance allows for the two points being computed from different
  // angles.
  for (int figure : {1, 4, 5, 8, 9, 10, 12, 13}) {
    const auto v = stores.BuildFigure(figure, 300, kColour);
    EXPECT_NEAR(v[1].x, v.back().x, 1e-3) << figure;
    EXPECT_NEAR(v[1].y, v.back().y, 1e-3) << figure;
  }
}

// Twice the signed area; positive when the triangle runs clockwise on the
// screen (y downwards).
double Cross(const Vertex& a, const Vertex& b, const Vertex& c) {
  // Widened to double before subtracting, to keep rounding out of the sign. For (0, 0), (1, 0),
  // (0, 1) it gives 1 * 1 - 0 * 0 = 1, clockwise with y downwards.
  return (double{b.x} - a.x) * (double{c.y} - a.y) - (double{c.x} - a.x) * (double{b.y} - a.y);
}

TEST(Figures, EveryTriangleRunsClockwise) {
  // The rings draw discs down to radius -1 at size 0, and further below at
  // negative sizes; a negative size turns a figure half a turn.
  FigureStores stores;
  for (int figure = 1; figure <= 14; ++figure) {
    if (figure == kRingsFigure) continue;
    const FigureDraw draw = *FigureDrawOf(figure);
    // Size 0 is left out because a figure collapsed to a point has no direction. Negative sizes
    // keep theirs: flipping both axes is a half turn, not a mirror image.
    for (int size : {-40, -5, -1, 1, 2, 30, 151, 298, 300}) {
      const auto v = stores.BuildFigure(figure, size, kColour);
      for (std::uint32_t t = 0; t < draw.primitiveCount; ++t) {
        const bool fan = draw.type == PrimitiveType::TriangleFan;
        // Triangle t of a fan is vertex 0 with t + 1 and t + 2, so the disc's last, t = 359, ends
        // on vertex 361. A list takes three new vertices for each triangle.
        const Vertex& a = fan ? v[0] : v[3 * t];
        const Vertex& b = fan ? v[t + 1] : v[3 * t + 1];
        const Vertex& c = fan ? v[t + 2] : v[3 * t + 2];
        // Strictly greater, so a triangle without area fails as well as one that runs the wrong
        // way.
        EXPECT_GT(Cross(a, b, c), 0.0)
            << "figure " << figure << " size " << size << " triangle " << t;
      }
    }
  }
}

}  // namespace
}  // namespace varnel::tests
