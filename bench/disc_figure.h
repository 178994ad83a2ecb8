#pragma once
// A figure frame for the present benches: a disc of the colour on black, as
// a session's figure lies on its dark ground.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"

namespace varnel::bench {

inline base::Bitmap DiscFigure(std::uint32_t colour) {
  base::Bitmap figure{800, 600, std::vector<std::uint32_t>(800 * 600, base::kBlack)};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const int dx = x - 400;
      const int dy = y - 300;
      if (dx * dx + dy * dy < 250 * 250) figure.pixels[std::size_t(y) * 800 + x] = colour;
    }
  }
  return figure;
}

}  // namespace varnel::bench
