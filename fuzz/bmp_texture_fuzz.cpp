// The bitmap texture reader over arbitrary bytes: it may refuse them, but it
// must not crash or allocate without bound, and what it accepts must come
// back unchanged through the writer and a second read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "renderer/bmp_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel::renderer;
  const auto picture = DecodeBmpTexture(std::span(data, size), kCodeImageColourKey);
  if (!picture) return 0;

  const std::int64_t texels = std::int64_t{picture->width} * picture->height;
  if (picture->width < 1 || picture->height < 1 || picture->width > kMaxBmpSide ||
      picture->height > kMaxBmpSide || texels > kMaxBmpPixels ||
      picture->pixels.size() != static_cast<std::size_t>(texels)) {
    __builtin_trap();
  }
  for (const std::uint32_t texel : picture->pixels) {
    // Keyed texels are transparent black; all others opaque and not the key.
    if (texel != 0 && (texel >> 24 != 0xFF || texel == kCodeImageColourKey)) __builtin_trap();
  }

  // Keyed texels come back as opaque black under a key that matches nothing.
  const auto again = DecodeBmpTexture(EncodeBmp32(*picture), 0);
  if (!again || again->width != picture->width || again->height != picture->height) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    if (again->pixels[i] != (picture->pixels[i] | 0xFF000000u)) __builtin_trap();
  }
  return 0;
}
