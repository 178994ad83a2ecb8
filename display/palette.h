#pragma once
// The spectrum from which every phase takes its colour, and the colour the
// figures are built in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::display {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Five ramps of 256 steps: red, yellow, green, cyan, blue, magenta. Each ramp
// starts on the colour the previous one ended with.
inline constexpr std::size_t kPaletteSize = 1280;
using Palette = std::array<Rgb, kPaletteSize>;

void FillPalette(Palette& palette);

// The entry at the index. An index past the end gives the last entry
// (magenta): a course can carry any 16-bit index, and this keeps such a
// phase visible and in the spectrum instead of reading beyond the table.
Rgb PaletteEntry(const Palette& palette, std::size_t index);

// 0xFF000000 | red << 16 | green << 8 | blue.
constexpr std::uint32_t XrgbColour(Rgb rgb) {
  return 0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 |
         std::uint32_t{rgb.blue};
}

// The colour figures are built in, kept with its three bytes. Starts all
// zero, as the display window's fields do, until the first selection.
class ColourState {
 public:
  // Does nothing unless the session is running. which = 0 selects black,
  // 1..3 the palette entry of that phase's colour index; any other value
  // keeps the bytes. The colour is then made again from the bytes.
  void SelectColour(int which, bool sessionRunning, std::span<const std::uint16_t, 3> phaseColours,
                    const Palette& palette);

  std::uint32_t Colour() const { return m_colour; }
  Rgb Bytes() const { return m_rgb; }

 private:
  std::uint32_t m_colour = 0;
  Rgb m_rgb;
};

}  // namespace varnel::display
