#include "backends/sdl/frame_scaling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "renderer/frame_target.h"

namespace varnel::sdl {

using base::kBlack;
using base::Size;

ScaleMap MakeScaleMap(Size picture, Size window) {
  ScaleMap map;
  map.target = renderer::FrameTarget(picture, window);
  if (map.target.Empty()) return map;
  const std::int64_t pw = picture.width, ph = picture.height;
  const int width = map.target.width;
  const int height = map.target.height;
  // Each target pixel shows the source pixel under its centre.
  map.columns.resize(std::size_t(width));
  for (int x = 0; x < width; ++x) {
    map.columns[std::size_t(x)] = static_cast<int>((2 * std::int64_t(x) + 1) * pw / (2 * width));
  }
  map.rows.resize(std::size_t(height));
  for (int y = 0; y < height; ++y) {
    map.rows[std::size_t(y)] = static_cast<int>((2 * std::int64_t(y) + 1) * ph / (2 * height));
  }
  return map;
}

void ScaleInto(const base::Bitmap& picture, const ScaleMap& map, Size window, base::Bitmap& out) {
  out.width = std::max(0, window.width);
  out.height = std::max(0, window.height);
  // resize, not assign: every pixel is written, and a buffer of the same
  // size is not filled twice.
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
  ScaleInto(picture, map, {out.width, out.height}, out.pixels.data());
}

void ScaleInto(const base::Bitmap& picture, const ScaleMap& map, Size window, std::uint32_t* out) {
  if (window.width <= 0 || window.height <= 0) return;
  const std::size_t outWidth = std::size_t(window.width);
  std::uint32_t* const end = out + outWidth * std::size_t(window.height);
  const base::Rect t = map.target;
  if (picture.Empty() || t.Empty()) {
    std::fill(out, end, kBlack);
    return;
  }
  // The bars: whole rows above and below, the sides of the rows between.
  std::fill(out, out + std::size_t(t.top) * outWidth, kBlack);
  std::fill(out + std::size_t(t.Bottom()) * outWidth, end, kBlack);
  for (int y = 0; y < t.height; ++y) {
    std::uint32_t* row = out + std::size_t(t.top + y) * outWidth;
    std::fill(row, row + t.left, kBlack);
    std::fill(row + t.Right(), row + outWidth, kBlack);
    const int sourceRow = map.rows[std::size_t(y)];
    // Rows that show the same source row are the same: copied whole.
    if (y > 0 && map.rows[std::size_t(y - 1)] == sourceRow) {
      std::memcpy(row + t.left, row - outWidth + t.left, std::size_t(t.width) * 4);
      continue;
    }
    const std::uint32_t* from =
        picture.pixels.data() + std::size_t(sourceRow) * std::size_t(picture.width);
    std::uint32_t* to = row + t.left;
    for (int x = 0; x < t.width; ++x) to[x] = from[map.columns[std::size_t(x)]];
  }
}

}  // namespace varnel::sdl
