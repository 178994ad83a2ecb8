#pragma once
// Nearest-neighbour scaling of the session display's frames to the window,
// with the aspect kept and black bars beside or above and below.

#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "base/geometry.h"

namespace varnel::sdl {

// Where a picture lands in a window, and for each column and row of that
// area the source column and row it shows.
struct ScaleMap {
  base::Rect target;
  std::vector<int> columns;
  std::vector<int> rows;
};

ScaleMap MakeScaleMap(base::Size picture, base::Size window);

// The picture scaled by the map into `out`, resized to the window; outside
// the target area `out` is opaque black.
void ScaleInto(const base::Bitmap& picture, const ScaleMap& map, base::Size window,
               base::Bitmap& out);
// The same into window.width * window.height pixels at `out`.
void ScaleInto(const base::Bitmap& picture, const ScaleMap& map, base::Size window,
               std::uint32_t* out);

}  // namespace varnel::sdl
