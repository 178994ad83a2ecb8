#pragma once
// A picture in memory, as the drawing code and the decoders hand it around.

#include <cstdint>
#include <vector>

namespace varnel::base {

struct Bitmap {
  int width = 0;
  int height = 0;
  // 0xAARRGGBB, row after row from the top, width * height of them.
  std::vector<std::uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
};

}  // namespace varnel::base
