#include "display/figures.h"

#include <cmath>

namespace varnel::display {

namespace {

using platform::PrimitiveType;
using platform::Vertex;

constexpr double kDegreesPerRadian = 57.29577951308232;

Vertex MakeVertex(double x, double y, std::uint32_t colour) {
  return {static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour};
}

// The point at the angle on the circle, y upwards on the circle and
// downwards on the screen. The radians are rounded to float before the
// cosine and sine are taken: the figures' exact points depend on it.
Vertex OnCircle(double cx, double cy, double radius, int degrees, std::uint32_t colour) {
  const auto radians = static_cast<double>(static_cast<float>(degrees / kDegreesPerRadian));
  return MakeVertex(cx + radius * std::cos(radians), cy - radius * std::sin(radians), colour);
}

// Fills `outline` with the points at angles first - step * i, i = 1, 2, ...:
// decreasing angles run clockwise on the screen.
void Outline(std::span<Vertex> outline, double cx, double cy, double radius, int first, int step,
             std::uint32_t colour) {
  int i = 1;
  for (Vertex& v : outline) v = OnCircle(cx, cy, radius, first - step * i++, colour);
}

// A fan: the centre, then the outline.
void Fan(std::span<Vertex> store, double cx, double cy, double radius, int first, int step,
         std::uint32_t colour) {
  store[0] = MakeVertex(cx, cy, colour);
  Outline(store.subspan(1), cx, cy, radius, first, step, colour);
}

// A square of half side `half` as a fan around its centre, closed on its
// first corner.
void Square(std::span<Vertex, FigureStores::kQuadCount> store, double cx, double cy, double half,
            std::uint32_t colour) {
  store[0] = MakeVertex(cx, cy, colour);
  store[1] = MakeVertex(cx - half, cy - half, colour);
  store[2] = MakeVertex(cx + half, cy - half, colour);
  store[3] = MakeVertex(cx + half, cy + half, colour);
  store[4] = MakeVertex(cx - half, cy + half, colour);
  store[5] = MakeVertex(cx - half, cy - half, colour);
}

}  // namespace

std::uint32_t FigureVertexCount(int figure) {
  static constexpr std::array<std::uint32_t, 14> kCounts = {362, 182, 3, 6,   7, 3, 362,
                                                            6,   11,  7, 182, 6, 7, 3};
  if (figure < 1 || figure > 14) return 0;
  return kCounts[static_cast<std::size_t>(figure - 1)];
}

std::optional<FigureDraw> FigureDrawOf(int figure) {
  constexpr auto kFan = PrimitiveType::TriangleFan;
  constexpr auto kList = PrimitiveType::TriangleList;
  static constexpr std::array<FigureDraw, 14> kDraws = {{
      {kFan, 360, 0},   // 1 disc
      {kFan, 180, 11},  // 2 left half disc, then the right half
      {kList, 1, 0},    // 3 upright triangle
      {kFan, 4, 0},     // 4 full-screen rectangle
      {kFan, 5, 0},     // 5 pentagon
      {kList, 1, 14},   // 6 triangle pointing down, then the one pointing up
      {kFan, 360, 0},   // 7 rings, each a disc
      {kFan, 4, 12},    // 8 left square, then the right one
      {kFan, 9, 0},     // 9 nonagon
      {kFan, 5, 13},    // 10 left pentagon, then the right one
      {kFan, 180, 0},   // 11 right half disc
      {kFan, 4, 0},     // 12 right square
      {kFan, 5, 0},     // 13 right pentagon
      {kList, 1, 0},    // 14 triangle pointing up
  }};
  if (figure < 1 || figure > 14) return std::nullopt;
  return kDraws[static_cast<std::size_t>(figure - 1)];
}

std::span<const Vertex> FigureStores::BuildFigure(int figure, int size, std::uint32_t colour) {
  const double s = size;
  const double c = s / kFullFigureSize;
  const double d = s / kFullFigureSize * 195;
  switch (figure) {
    case 1:  // 359 degrees down to -1, so the last point closes the disc
      Fan(m_discVertices, 400, 300, s, 360, 1, colour);
      return m_discVertices;
    case 2:  // left half: 270 degrees (down) through 180 to 90 (up)
      Fan(m_halfDiscVertices, 395, 300, s, 271, 1, colour);
      return m_halfDiscVertices;
    case 11:  // right half: 90 degrees (up) through 0 to -90 (down)
      Fan(m_halfDiscVertices, 405, 300, s, 91, 1, colour);
      return m_halfDiscVertices;
    case 3:  // 90, -30, -150 degrees
      Outline(m_triangleVertices, 400, 380, c * 350, 210, 120, colour);
      return m_triangleVertices;
    case 6:  // 270, 150, 30 degrees: pointing down
      Outline(m_triangleVertices, 400, 300, s, 390, 120, colour);
      return m_triangleVertices;
    case 14:  // 90, -30, -150 degrees: pointing up
      Outline(m_triangleVertices, 400, 300, s, 210, 120, colour);
      return m_triangleVertices;
    case 4: {  // the whole screen but its outermost rows and columns, at any size
      m_quadVertices = {MakeVertex(400, 300, colour), MakeVertex(1, 1, colour),
                        MakeVertex(799, 1, colour),   MakeVertex(799, 599, colour),
                        MakeVertex(1, 599, colour),   MakeVertex(1, 1, colour)};
      return m_quadVertices;
    }
    case 8: Square(m_quadVertices, 200, 300, d, colour); return m_quadVertices;
    case 12: Square(m_quadVertices, 600, 300, d, colour); return m_quadVertices;
    case 5:  // 18 degrees round to -342 (= 18), which closes it; the top point is -270
      Fan(m_pentagonVertices, 400, 320, c * 320, 90, 72, colour);
      return m_pentagonVertices;
    case 10: Fan(m_pentagonVertices, 200, 300, d, 90, 72, colour); return m_pentagonVertices;
    case 13: Fan(m_pentagonVertices, 600, 300, d, 90, 72, colour); return m_pentagonVertices;
    case 9:  // 50 degrees round to -310
      Fan(m_nonagonVertices, 400, 300, s, 90, 40, colour);
      return m_nonagonVertices;
    default:  // 7 is drawn through 1; other numbers have no figure
      return {};
  }
}

std::span<const Vertex> FigureStores::StoreOf(int figure) const {
  switch (figure) {
    case 1:
    case 7: return m_discVertices;
    case 2:
    case 11: return m_halfDiscVertices;
    case 3:
    case 6:
    case 14: return m_triangleVertices;
    case 4:
    case 8:
    case 12: return m_quadVertices;
    case 5:
    case 10:
    case 13: return m_pentagonVertices;
    case 9: return m_nonagonVertices;
    default: return {};
  }
}

}  // namespace varnel::display
