// The spectrum and the selection of the colour figures are built in.

#include "display/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace varnel::tests {

using display::ColourState;
using display::FillPalette;
using display::kPaletteSize;
using display::Palette;
using display::PaletteEntry;
using display::Rgb;
using display::XrgbColour;
namespace {

Palette Filled() {
  Palette palette{};
  FillPalette(palette);
  return palette;
}

TEST(Palette, EntriesOfTheSpectrum) {
  struct Case {
    std::size_t index;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {0, 0xFFFF0000},
      {255, 0xFFFFFF00},
      {256, 0xFFFFFF00},
      {511, 0xFF00FF00},
      {512, 0xFF00FF00},
      {640, 0xFF00FF80},
      {767, 0xFF00FFFF},
      {768, 0xFF00FFFF},
      {1000, 0xFF0017FF},
      {1023, 0xFF0000FF},
      {1024, 0xFF0000FF},
      {1279, 0xFFFF00FF},
      // Past the table: the last entry.
      {1280, 0xFFFF00FF},
      {65535, 0xFFFF00FF},
  };
  const Palette palette = Filled();
  for (const Case& c : cases) {
    EXPECT_EQ(XrgbColour(PaletteEntry(palette, c.index)), c.colour) << "index " << c.index;
  }
}

TEST(Palette, IsAContinuousRamp) {
  // Every step changes at most one channel by at most one, except the four
  // joins, where a ramp repeats the colour the last one ended with.
  const Palette palette = Filled();
  int repeats = 0;
  for (std::size_t k = 1; k < kPaletteSize; ++k) {
    const Rgb a = palette[k - 1], b = palette[k];
    const int change =
        std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    EXPECT_LE(change, 1) << "entry " << k;
    if (change == 0) {
      ++repeats;
      EXPECT_EQ(k % 256, 0u) << "entry " << k;
    }
  }
  EXPECT_EQ(repeats, 4);
}

TEST(ColourState, SelectColour) {
  const Palette palette = Filled();
  const std::array<std::uint16_t, 3> phaseColours = {0, 640, 9999};
  struct Case {
    const char* what;
    int which;
    bool running;
    std::uint32_t colour;
  };
  // Each case starts from phase 2's colour.
  const Case cases[] = {
      {"black", 0, true, 0xFF000000},
      {"phase 1", 1, true, 0xFFFF0000},
      {"phase 2", 2, true, 0xFF00FF80},
      {"phase 3, index past the table", 3, true, 0xFFFF00FF},
      {"other value keeps the bytes", 4, true, 0xFF00FF80},
      {"negative value keeps the bytes", -1, true, 0xFF00FF80},
      {"not running: black is ignored", 0, false, 0xFF00FF80},
      {"not running: phase 1 is ignored", 1, false, 0xFF00FF80},
  };
  for (const Case& c : cases) {
    ColourState state;
    state.SelectColour(2, true, phaseColours, palette);
    state.SelectColour(c.which, c.running, phaseColours, palette);
    EXPECT_EQ(state.Colour(), c.colour) << c.what;
    EXPECT_EQ(XrgbColour(state.Bytes()), c.colour) << c.what;
  }
}

TEST(ColourState, StartsZeroAndIsRemadeFromTheBytes) {
  const Palette palette = Filled();
  const std::array<std::uint16_t, 3> phaseColours = {0, 0, 0};
  ColourState state;
  EXPECT_EQ(state.Colour(), 0u);
  state.SelectColour(7, false, phaseColours, palette);
  EXPECT_EQ(state.Colour(), 0u);
  // A value that selects nothing still makes the colour from the (zero) bytes.
  state.SelectColour(7, true, phaseColours, palette);
  EXPECT_EQ(state.Colour(), 0xFF000000u);
}

}  // namespace
}  // namespace varnel::tests