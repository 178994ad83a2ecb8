#include "display/palette.h"

#include <algorithm>

namespace varnel::display {

void FillPalette(Palette& palette) {
  // One pass writes all five ramps. Neighbours share their seam colour, so entries 255 and 256 are
  // both {255, 255, 0}.
  for (std::size_t i = 0; i < 256; ++i) {
    const auto up = static_cast<std::uint8_t>(i);
    const auto down = static_cast<std::uint8_t>(255 - i);
    palette[i] = {255, up, 0};          // red -> yellow
    palette[256 + i] = {down, 255, 0};  // yellow -> green
    palette[512 + i] = {0, 255, up};    // green -> cyan
    palette[768 + i] = {0, down, 255};  // cyan -> blue
    palette[1024 + i] = {up, 0, 255};   // blue -> magenta
  }
}

Rgb PaletteEntry(const Palette& palette, std::size_t index) {
  return palette[std::min(index, kPaletteSize - 1)];
}

void ColourState::SelectColour(int which, bool sessionRunning,
                               std::span<const std::uint16_t, 3> phaseColours,
                               const Palette& palette) {
  if (!sessionRunning) return;
  if (which == 0) {
    m_rgb = {};
  } else if (which >= 1 && which <= 3) {
    m_rgb = PaletteEntry(palette, phaseColours[static_cast<std::size_t>(which - 1)]);
  }
  // Also runs when the bytes were kept, so the first call in a running session turns the initial 0
  // into at least 0xFF000000.
  m_colour = XrgbColour(m_rgb);
}

}  // namespace varnel::display
