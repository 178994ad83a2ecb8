#include "renderer/software_rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace varnel::renderer {

using platform::PrimitiveType;

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::int64_t kOne = std::int64_t{1} << SoftwareRasteriser::kSubpixelBits;

// floor(a / b) for b > 0, whatever the sign of a.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// One end of a row's span: the column floor(n / d), where n grows by the same
// step from each row to the next. Kept as quotient and remainder so that the
// rows after the first need no division, and stay exact.
struct SpanBound {
  std::int64_t column = 0;
  std::int64_t remainder = 0;
  std::int64_t divisor = 1;
  std::int64_t stepColumns = 0;
  std::int64_t stepRemainder = 0;

  void Start(std::int64_t n, std::int64_t d, std::int64_t step) {
    divisor = d;
    column = FloorDiv(n, d);
    remainder = n - column * d;
    stepColumns = FloorDiv(step, d);
    stepRemainder = step - stepColumns * d;
  }
  void NextRow() {
    column += stepColumns;
    remainder += stepRemainder;
    // Without a branch: the carry is as good as random from row to row.
    const std::int64_t carry = remainder >= divisor ? 1 : 0;
    column += carry;
    remainder -= divisor & -carry;
  }
};

// A colour channel as a plane over the screen, evaluated along a span by
// adding its x gradient once per pixel.
struct ChannelPlane {
  double atOrigin = 0.0;  // value at pixel (0, 0)
  double perX = 0.0;
  double perY = 0.0;
};

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

std::uint32_t ToByte(float value) {
  return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

struct SnappedVertex {
  std::int64_t x = 0;  // in 1 / kOne of a pixel
  std::int64_t y = 0;
  std::uint32_t colour = 0;
  bool usable = false;  // false for a vertex outside the guard band
};

SnappedVertex Snap(const platform::Vertex& v) {
  SnappedVertex s;
  // Written so that a NaN fails the test too.
  if (!(std::fabs(v.x) <= SoftwareRasteriser::kGuardBand &&
        std::fabs(v.y) <= SoftwareRasteriser::kGuardBand)) {
    return s;
  }
  // Scaling by a power of two is exact in float; llrint rounds ties to even.
  s.x = std::llrint(v.x * static_cast<float>(kOne));
  s.y = std::llrint(v.y * static_cast<float>(kOne));
  s.colour = v.colour;
  s.usable = true;
  return s;
}

// Twice the area of (o, a, b): positive when it runs clockwise on the screen.
std::int64_t Cross(const SnappedVertex& o, const SnappedVertex& a, const SnappedVertex& b) {
  return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

bool Drawable(const SnappedVertex& a, const SnappedVertex& b, const SnappedVertex& c) {
  return a.usable && b.usable && c.usable && Cross(a, b, c) > 0;
}

// Calls write(row, py, left, right) for every row of the back buffer in which
// the convex polygon, clockwise on the screen, covers samples: left..right,
// clipped to the row.
//
// The edge from a to b, at the sample (px, py):
//   E = dx * (py * kOne - a.y) - dy * (px * kOne - a.x),
// is positive inside. A sample is covered when E > 0 on every edge, or
// E == 0 on an edge that is a top edge (dy == 0, dx > 0) or a left edge
// (dy < 0). So each edge going up bounds a row's span from the left,
// inclusively; each edge going down bounds it from the right, exclusively; a
// horizontal edge at the bottom drops the row it lies on. Of the edges on one
// side, the one spanning the row gives the tightest bound (the polygon being
// convex), so each side walks its chain of edges from the top vertex down.
template <typename SpanWriter>
void ScanConvex(base::Bitmap& target, std::span<const SnappedVertex> corners, SpanWriter&& write) {
  const std::size_t count = corners.size();
  const int width = target.width;
  std::size_t topVertex = 0;
  std::int64_t minX = corners[0].x, maxX = corners[0].x, maxY = corners[0].y;
  for (std::size_t i = 1; i < count; ++i) {
    if (corners[i].y < corners[topVertex].y) topVertex = i;
    minX = std::min(minX, corners[i].x);
    maxX = std::max(maxX, corners[i].x);
    maxY = std::max(maxY, corners[i].y);
  }
  if (maxX < 0 || minX > (width - 1) * kOne) return;
  const std::int64_t top = std::max<std::int64_t>(CeilDiv(corners[topVertex].y, kOne), 0);
  std::int64_t bottom = std::min<std::int64_t>(FloorDiv(maxY, kOne), target.height - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const SnappedVertex& a = corners[i];
    const SnappedVertex& b = corners[(i + 1) % count];
    if (b.y == a.y && b.x < a.x) bottom = std::min(bottom, FloorDiv(a.y - 1, kOne));
  }
  if (top > bottom) return;

  // The right side follows the corners forwards from the top vertex, the left
  // side backwards; each keeps the edge that spans the current row. A side
  // that runs out of edges (impossible for a convex polygon) ends the scan.
  std::size_t right = topVertex, left = topVertex;
  std::size_t rightMoves = 0, leftMoves = 0;
  std::int64_t rightLastRow = top - 1, leftLastRow = top - 1;
  SpanBound rightBound, leftBound;
  const auto startEdge = [](SpanBound& bound, const SnappedVertex& a, const SnappedVertex& b,
                            std::int64_t py) {
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    const std::int64_t bias = dy < 0 ? 0 : -1;
    // With r = dx * (py * kOne - a.y) + dy * a.x + bias the test reads
    // r - dy * kOne * px >= 0; r grows by dx * kOne per row.
    const std::int64_t r = dx * (py * kOne - a.y) + dy * a.x + bias;
    if (dy < 0) {
      const std::int64_t d = -dy * kOne;  // px >= ceil(-r / d)
      bound.Start(-r + d - 1, d, -dx * kOne);
    } else {
      const std::int64_t d = dy * kOne;  // px <= floor(r / d)
      bound.Start(r, d, dx * kOne);
    }
  };

  std::uint32_t* row = target.pixels.data() + static_cast<std::size_t>(top) * width;
  const std::int64_t lastColumn = width - 1;
  for (std::int64_t py = top; py <= bottom; ++py, row += width) {
    if (py > rightLastRow) {
      for (;;) {
        const SnappedVertex& a = corners[right];
        const SnappedVertex& b = corners[(right + 1) % count];
        if (b.y > a.y && FloorDiv(b.y, kOne) >= py) {
          startEdge(rightBound, a, b, py);
          rightLastRow = FloorDiv(b.y, kOne);
          break;
        }
        right = (right + 1) % count;
        if (++rightMoves > count) return;
      }
    }
    if (py > leftLastRow) {
      for (;;) {
        const SnappedVertex& a = corners[(left + count - 1) % count];
        const SnappedVertex& b = corners[left];
        if (a.y > b.y && FloorDiv(a.y, kOne) >= py) {
          startEdge(leftBound, a, b, py);
          leftLastRow = FloorDiv(a.y, kOne);
          break;
        }
        left = (left + count - 1) % count;
        if (++leftMoves > count) return;
      }
    }
    const std::int64_t from = std::max<std::int64_t>(leftBound.column, 0);
    const std::int64_t to = std::min(rightBound.column, lastColumn);
    if (from <= to) write(row, py, from, to);
    leftBound.NextRow();
    rightBound.NextRow();
  }
}

// Spans of one colour, copied from a row of that colour: memcpy handles every
// length well, short spans included, where a plain loop does not.
struct SolidSpans {
  const std::uint32_t* solid;
  void operator()(std::uint32_t* row, std::int64_t, std::int64_t left, std::int64_t right) const {
    std::memcpy(row + left, solid, static_cast<std::size_t>(right - left + 1) * sizeof(*row));
  }
};

// Spans of a triangle whose vertex colours differ: each channel is the plane
// through the three vertices' values, taken at the pixel centre.
class GouraudSpans {
 public:
  GouraudSpans(const SnappedVertex& v0, const SnappedVertex& v1, const SnappedVertex& v2) {
    const double scale = 1.0 / static_cast<double>(kOne);
    const double x0 = static_cast<double>(v0.x) * scale, y0 = static_cast<double>(v0.y) * scale;
    const double x1 = static_cast<double>(v1.x) * scale, y1 = static_cast<double>(v1.y) * scale;
    const double x2 = static_cast<double>(v2.x) * scale, y2 = static_cast<double>(v2.y) * scale;
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const double c0 = Channel(v0.colour, shift);
      const double d1 = Channel(v1.colour, shift) - c0;
      const double d2 = Channel(v2.colour, shift) - c0;
      m_planes[c].perX = (d1 * (y2 - y0) - d2 * (y1 - y0)) / area;
      m_planes[c].perY = (d2 * (x1 - x0) - d1 * (x2 - x0)) / area;
      m_planes[c].atOrigin = c0 - m_planes[c].perX * x0 - m_planes[c].perY * y0;
    }
  }

  void operator()(std::uint32_t* row, std::int64_t py, std::int64_t left,
                  std::int64_t right) const {
    float value[3], step[3];
    for (int c = 0; c < 3; ++c) {
      value[c] =
          static_cast<float>(m_planes[c].atOrigin + m_planes[c].perX * static_cast<double>(left) +
                             m_planes[c].perY * static_cast<double>(py));
      step[c] = static_cast<float>(m_planes[c].perX);
    }
    for (std::int64_t px = left; px <= right; ++px) {
      row[px] = kOpaque | ToByte(value[0]) << 16 | ToByte(value[1]) << 8 | ToByte(value[2]);
      for (int c = 0; c < 3; ++c) value[c] += step[c];
    }
  }

 private:
  ChannelPlane m_planes[3];
};

}  // namespace

SoftwareRasteriser::SoftwareRasteriser(int width, int height) {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    throw std::invalid_argument("SoftwareRasteriser: back buffer size out of range");
  }
  m_backBuffer.width = width;
  m_backBuffer.height = height;
  m_backBuffer.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             kOpaque);
}

void SoftwareRasteriser::Clear(std::uint32_t colour) {
  const std::uint32_t* const solid = SolidRow(colour | kOpaque);
  const std::size_t rowBytes = static_cast<std::size_t>(m_backBuffer.width) * sizeof(colour);
  std::uint32_t* row = m_backBuffer.pixels.data();
  for (int y = 0; y < m_backBuffer.height; ++y, row += m_backBuffer.width) {
    std::memcpy(row, solid, rowBytes);
  }
}

bool SoftwareRasteriser::DrawTriangles(PrimitiveType type,
                                       std::span<const platform::Vertex> vertices,
                                       std::uint32_t startVertex, std::uint32_t primitiveCount) {
  std::uint64_t needed = 0;
  switch (type) {
    case PrimitiveType::TriangleList: needed = std::uint64_t{3} * primitiveCount; break;
    case PrimitiveType::TriangleFan:
      needed = primitiveCount == 0 ? 0 : std::uint64_t{primitiveCount} + 2;
      break;
    default: return false;
  }
  if (std::uint64_t{startVertex} + needed > vertices.size()) return false;
  const std::span<const platform::Vertex> used = vertices.subspan(startVertex, needed);

  const auto fillTriangle = [this](const SnappedVertex& a, const SnappedVertex& b,
                                   const SnappedVertex& c) {
    const SnappedVertex corners[3] = {a, b, c};
    if (a.colour == b.colour && b.colour == c.colour) {
      ScanConvex(m_backBuffer, corners, SolidSpans{SolidRow(a.colour | kOpaque)});
    } else {
      ScanConvex(m_backBuffer, corners, GouraudSpans(a, b, c));
    }
  };

  if (type == PrimitiveType::TriangleList) {
    for (std::size_t i = 0; i + 2 < used.size(); i += 3) {
      const SnappedVertex a = Snap(used[i]), b = Snap(used[i + 1]), c = Snap(used[i + 2]);
      if (Drawable(a, b, c)) fillTriangle(a, b, c);
    }
    return true;
  }
  if (used.empty()) return true;

  // A fan. Each vertex is snapped once, so triangles sharing an edge see it
  // identically.
  std::vector<SnappedVertex> fan(used.size());
  std::transform(used.begin(), used.end(), fan.begin(), Snap);
  const SnappedVertex& centre = fan[0];
  const bool oneColour = std::all_of(
      fan.begin(), fan.end(), [&](const SnappedVertex& v) { return v.colour == centre.colour; });
  if (!oneColour) {
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
      if (Drawable(centre, fan[i], fan[i + 1])) fillTriangle(centre, fan[i], fan[i + 1]);
    }
    return true;
  }

  // In one colour, drawing a pixel twice changes nothing, so only the union
  // of the triangles matters. A run of drawn triangles that turns less than
  // half a circle around the centre, with an outline that never bends
  // outwards, is a convex polygon (centre, outline points), and the fill rule
  // gives that polygon exactly the samples its triangles give together: a
  // sample on a shared edge or corner is covered by one of them just when the
  // polygon covers it. A disc so takes three polygons instead of 360
  // triangles.
  std::vector<SnappedVertex> polygon;
  polygon.reserve(fan.size());
  const SolidSpans solid{SolidRow(centre.colour | kOpaque)};
  std::size_t first = 1;
  while (first + 1 < fan.size()) {
    if (!Drawable(centre, fan[first], fan[first + 1])) {
      ++first;
      continue;
    }
    std::size_t last = first + 1;  // the run's last outline point
    while (last + 1 < fan.size() && Drawable(centre, fan[last], fan[last + 1]) &&
           Cross(fan[last - 1], fan[last], fan[last + 1]) >= 0 &&
           Cross(centre, fan[first], fan[last + 1]) > 0) {
      ++last;
    }
    polygon.assign({centre});
    polygon.insert(polygon.end(), fan.begin() + static_cast<std::ptrdiff_t>(first),
                   fan.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    ScanConvex(m_backBuffer, polygon, solid);
    first = last;
  }
  return true;
}

const std::uint32_t* SoftwareRasteriser::SolidRow(std::uint32_t colour) {
  if (m_solidRow.empty() || m_solidRow.front() != colour) {
    m_solidRow.assign(static_cast<std::size_t>(m_backBuffer.width), colour);
  }
  return m_solidRow.data();
}

void SoftwareRasteriser::DrawSprite(const base::Bitmap& texture, base::Rect source,
                                    base::Point at) {
  if (texture.Empty() || texture.pixels.size() < static_cast<std::size_t>(texture.width) *
                                                     static_cast<std::size_t>(texture.height)) {
    return;
  }
  // In 64 bits: the rectangle and the position may lie anywhere.
  std::int64_t left = source.left, top = source.top;
  std::int64_t right = left + source.width, bottom = top + source.height;
  // Destination = source position + offset.
  const std::int64_t offsetX = std::int64_t{at.x} - left;
  const std::int64_t offsetY = std::int64_t{at.y} - top;
  left = std::max<std::int64_t>({left, 0, -offsetX});
  top = std::max<std::int64_t>({top, 0, -offsetY});
  right = std::min<std::int64_t>({right, texture.width, m_backBuffer.width - offsetX});
  bottom = std::min<std::int64_t>({bottom, texture.height, m_backBuffer.height - offsetY});
  if (left >= right || top >= bottom) return;

  const std::int64_t count = right - left;
  for (std::int64_t y = top; y < bottom; ++y) {
    const std::uint32_t* from = texture.pixels.data() + y * texture.width + left;
    std::uint32_t* to =
        m_backBuffer.pixels.data() + (y + offsetY) * m_backBuffer.width + (left + offsetX);
    // Texels come opaque or keyed out, so runs of opaque ones are copied
    // whole; any other alpha is rare and done texel by texel.
    std::int64_t i = 0;
    while (i < count) {
      // Keyed-out texels, four at a time while all four are.
      while (i + 4 <= count && ((from[i] | from[i + 1] | from[i + 2] | from[i + 3]) >> 24) == 0) {
        i += 4;
      }
      if (i == count) break;
      const std::uint32_t alpha = from[i] >> 24;
      if (alpha != 0xFF) {
        if (alpha != 0) to[i] = from[i] | kOpaque;
        ++i;
        continue;
      }
      const std::int64_t runStart = i;
      // Four texels at a time while all four are opaque.
      while (i + 4 <= count &&
             ((from[i] & from[i + 1] & from[i + 2] & from[i + 3]) >> 24) == 0xFF) {
        i += 4;
      }
      while (i < count && (from[i] >> 24) == 0xFF) ++i;
      std::memcpy(to + runStart, from + runStart,
                  static_cast<std::size_t>(i - runStart) * sizeof(*to));
    }
  }
}

}  // namespace varnel::renderer
