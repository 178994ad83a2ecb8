// The figure part of a frame, drawn by the software rasteriser into the
// 800x600 screen, and the uploads and draws it hands to the device.

#include "display/figure_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/frame_size.h"

namespace varnel::tests {

using base::kFrameHeight;
using base::kFrameWidth;
using display::ColourState;
using display::DrawFigureFrame;
using display::FigureStores;
using display::FigureTarget;
using display::FillPalette;
using display::FrameColours;
using display::kFullFigureSize;
using display::Palette;
using display::PrepareFigureFrame;
using display::RasteriserFigureTarget;
namespace {

using platform::PrimitiveType;
using platform::Vertex;
using renderer::SoftwareRasteriser;

// Cleared to grey, so that black rings stand out from what is not drawn.
constexpr std::uint32_t kBackground = 0xFF202020;
constexpr std::uint32_t kBlack = 0xFF000000;
// Red. Render selects phase 1 unless told otherwise, so this is the colour most probes expect.
constexpr std::uint32_t kPhase1 = 0xFFFF0000;  // palette entry 0
constexpr std::uint32_t kPhase2 = 0xFF00FF80;  // palette entry 640

// One display: its colour state and stores, the phase colours 0, 640 and
// 1000, and a screen drawn by the rasteriser.
struct Screen {
  // The order of the members matters: they are initialised from top to bottom, and target is
  // constructed from rasteriser, so rasteriser must stay above it.
  SoftwareRasteriser rasteriser{kFrameWidth, kFrameHeight};
  RasteriserFigureTarget target{rasteriser};
  FigureStores stores;
  Palette palette{};
  ColourState colour;
  // Indices into the palette, one for each phase: phase 1 takes entry 0, phase 2 entry 640 and
  // phase 3 entry 1000.
  std::array<std::uint16_t, 3> phaseColours = {0, 640, 1000};
  bool running = true;

  Screen() { FillPalette(palette); }

  // The lambda captures this and reads running when it is called, not when the bundle is made, so
  // a test can clear the flag and the drawing sees it. The result must not outlive the Screen.
  FrameColours Colours(int phase) {
    return {colour, palette, phaseColours, phase, [this] { return running; }};
  }

  // A figure frame of the phase, as the engine draws it after selecting the
  // phase's colour; the code image is not ours.
  void Render(int figure, int size, int phase = 1) {
    // The colour has to be selected first, because PrepareFigureFrame receives it as a plain
    // value. Clearing before the draw wipes the previous figure, which lets one Screen serve many
    // cases; without it Drawn would count old pixels too.
    colour.SelectColour(phase, running, phaseColours, palette);
    PrepareFigureFrame(stores, figure, size, colour.Colour(), target);
    rasteriser.Clear(kBackground);
    DrawFigureFrame(stores, figure, size, Colours(phase), target);
  }

  // Rows lie one after another, so (400, 300) is pixel 300 * 800 + 400 = 240400. The coordinates
  // are not checked; they must lie on the screen.
  std::uint32_t At(int x, int y) const {
    return rasteriser.BackBuffer().pixels[static_cast<std::size_t>(y) * kFrameWidth + x];
  }

  // Counts by difference from the background, so the black rings count as drawn as well as the
  // coloured parts.
  int Drawn() const {
    int count = 0;
    for (const std::uint32_t p : rasteriser.BackBuffer().pixels) count += p != kBackground;
    return count;
  }
};

// One pixel of the screen and the colour it must have after the render.
struct Probe {
  int x;
  int y;
  std::uint32_t colour;
};

// Most probes come in pairs, one just inside an edge and one just outside it, so a figure that is
// shifted or scaled by a few pixels fails. On the disc of radius 300, (188, 88) is 212 left of and
// 212 above the centre, a distance of about 299.8, and is coloured; (186, 86) is about 302.6 away
// and stays grey.
TEST(FigureFrame, PixelsOfTheCatalogue) {
  struct Case {
    const char* what;
    int figure;
    int size;
    std::vector<Probe> probes;
  };
  // One-letter names keep the table readable. C is phase 1's colour because the loop below renders
  // with the default phase.
  constexpr std::uint32_t C = kPhase1, G = kBackground, B = kBlack;
  const Case cases[] = {
      {"disc of radius 300",
       1,
       300,
       {{400, 300, C},
        {101, 300, C},
        {99, 300, G},
        {699, 300, C},
        {701, 300, G},
        {400, 1, C},
        {400, 599, C},
        {188, 88, C},
        {186, 86, G}}},
      {"disc of radius 100", 1, 100, {{301, 300, C}, {299, 300, G}, {400, 201, C}, {400, 199, G}}},
      {"two half discs with a 10-pixel gap",
       2,
       300,
       {{94, 300, G},
        {95, 300, C},
        {394, 300, C},
        {395, 300, G},
        {400, 300, G},
        {404, 300, G},
        {405, 300, C},
        {704, 300, C},
        {705, 300, G},
        {395, 10, G},
        {394, 10, C},
        {405, 590, C}}},
      {"upright triangle, apex (400, 30), base y = 555",
       3,
       300,
       {{400, 29, G},
        {400, 31, C},
        {400, 554, C},
        {400, 555, G},
        {99, 553, C},
        {95, 554, G},
        {701, 553, C},
        {705, 554, G},
        {200, 200, G}}},
      {"full screen but the outermost rows and columns",
       4,
       300,
       {{0, 0, G},
        {400, 0, G},
        {0, 300, G},
        {799, 300, G},
        {400, 599, G},
        {799, 599, G},
        {1, 1, C},
        {798, 1, C},
        {1, 598, C},
        {798, 598, C}}},
      {"pentagon from (400, 0)",
       5,
       300,
       {{400, 0, G}, {400, 2, C}, {400, 320, C}, {400, 580, G}, {120, 100, G}}},
      {"six-pointed star",
       6,
       300,
       {{400, 300, C},
        {400, 5, C},
        {400, 595, C},
        {150, 152, C},
        {150, 448, C},
        {650, 152, C},
        {650, 448, C},
        {100, 300, G},
        {200, 50, G}}},
      {"two squares 5..395 and 405..795 by 105..495",
       8,
       300,
       {{4, 300, G},
        {5, 300, C},
        {394, 300, C},
        {395, 300, G},
        {404, 300, G},
        {405, 300, C},
        {794, 300, C},
        {795, 300, G},
        {200, 104, G},
        {200, 105, C},
        {200, 494, C},
        {200, 495, G},
        {5, 105, C},
        {794, 494, C}}},
      {"nonagon",
       9,
       300,
       {{400, 2, C}, {400, 580, C}, {400, 584, G}, {116, 300, C}, {112, 300, G}}},
      {"two pentagons of radius 195",
       10,
       300,
       {{200, 104, G},
        {200, 107, C},
        {600, 104, G},
        {600, 107, C},
        {200, 300, C},
        {600, 300, C},
        {400, 300, G},
        {200, 455, C},
        {200, 460, G}}},
      {"rings at 300: centre 67, bands between black rings 5 wide",
       7,
       300,
       {{400, 300, C},
        {460, 300, C},
        {470, 300, B},
        {330, 300, B},
        {400, 240, C},
        {475, 300, C},
        {504, 300, C},
        {508, 300, B},
        {640, 300, C},
        {660, 300, B},
        {140, 300, B},
        {680, 300, C},
        {699, 300, C},
        {701, 300, G}}},
      {"rings at 0: disc of 19 in a black ring to 24",
       7,
       0,
       {{400, 300, C},
        {418, 300, C},
        {382, 300, C},
        {400, 318, C},
        {420, 300, B},
        {423, 300, B},
        {400, 277, B},
        {425, 300, G},
        {400, 275, G}}},
  };
  // The cases share one Screen, so each figure is also built and drawn after a different one has
  // used the same stores and buffer.
  Screen screen;
  for (const Case& c : cases) {
    screen.Render(c.figure, c.size);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(screen.At(p.x, p.y), p.colour) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

// Checks the number of pixels where the catalogue above checks places: a hole or a stray patch
// between the probes would change the count.
TEST(FigureFrame, DrawnAreas) {
  struct Case {
    const char* what;
    int figure;
    int size;
    // For figure 2 the two halves add up to one full disc. The rectangle covers 1 to 799 by 1 to
    // 599, hence 798 by 598.
    double area;  // the exact figure's, in pixels
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {"disc", 1, 150, pi * 150 * 150},
      {"half discs", 2, 200, pi * 200 * 200},
      {"squares", 8, 300, 2 * 390.0 * 390.0},
      {"rectangle", 4, 300, 798.0 * 598.0},
      {"rings at 0: disc of 24, black from 19 out", 7, 0, pi * 24 * 24},
  };
  Screen screen;
  for (const Case& c : cases) {
    screen.Render(c.figure, c.size);
    // Within a pixel of the outline.
    const double perimeter = 2 * std::sqrt(pi * c.area) * 2;
    // The tolerance is twice the circumference of a circle of the same area, since the other
    // shapes have longer outlines. For the disc of 150 the circumference is about 942, which
    // allows about 1885 pixels either way.
    EXPECT_NEAR(screen.Drawn(), c.area, perimeter) << c.what;
  }
}

TEST(FigureFrame, FigureFourIsTheSameAtEverySize) {
  Screen screen;
  screen.Render(4, 300);
  // A copy, not a reference: the renders below draw into the same back buffer, and a reference
  // would compare the buffer with itself.
  const std::vector<std::uint32_t> full = screen.rasteriser.BackBuffer().pixels;
  for (int size : {0, 2, 150, 298}) {
    screen.Render(4, size);
    EXPECT_EQ(screen.rasteriser.BackBuffer().pixels, full) << "size " << size;
  }
}

TEST(FigureFrame, GrowsWithTheSizeAndCollapsesAtZero) {
  // The fade draws every even size from 0 to 300: a figure never loses a
  // pixel as it grows, and at 0 it is gone (but for the rectangle and the
  // rings).
  Screen screen;
  // Figures 4 and 7 are left to the second loop because they do not vanish at size 0.
  for (int figure : {1, 2, 3, 5, 6, 8, 9, 10}) {
    screen.Render(figure, 0);
    EXPECT_LE(screen.Drawn(), 1) << "figure " << figure << " at size 0";
    // The count at size 0 is the starting point; each step is then compared with the one just
    // before it, not with the start.
    int last = screen.Drawn();
    for (int size = 2; size <= kFullFigureSize; size += 2) {
      screen.Render(figure, size);
      EXPECT_GE(screen.Drawn(), last) << "figure " << figure << " size " << size;
      last = screen.Drawn();
    }
    // Without this, a figure that draws nothing at any size would pass every check above.
    EXPECT_GT(last, 10000) << "figure " << figure << " at size 300";
  }
  for (int figure : {4, 7}) {
    screen.Render(figure, 0);
    // The rings are the smaller of the two here: a disc of radius 24 covers about 1810 pixels, so
    // 1000 leaves a wide margin.
    EXPECT_GT(screen.Drawn(), 1000) << "figure " << figure << " at size 0";
  }
}

TEST(FigureFrame, SecondPartsAndUnknownNumbersDrawNothing) {
  Screen screen;
  // 11 to 14 do have vertices and a draw description of their own, but they are drawn only as the
  // second half of figures 2, 6, 8 and 10. Asked for directly, they must leave the screen as
  // cleared.
  for (int figure : {11, 12, 13, 14, 0, 15, -1}) {
    for (int size : {0, 150, 300}) {
      screen.Render(figure, size);
      EXPECT_EQ(screen.Drawn(), 0) << "figure " << figure << " size " << size;
    }
  }
}

TEST(FigureFrame, RingsLeaveThePhaseColour) {
  Screen screen;
  // The rings switch between black and the phase's colour while they draw, so the state could be
  // left at black. Phase 2 is used so that a fallback to phase 1's red would show.
  screen.Render(7, 300, 2);
  EXPECT_EQ(screen.colour.Colour(), kPhase2);
  EXPECT_EQ(screen.At(400, 300), kPhase2);
  EXPECT_EQ(screen.At(470, 300), kBlack);
}

TEST(FigureFrame, RingsOfAStoppedSessionKeepOneColour) {
  // A stop clears the session flag first; the rings then cannot switch
  // colour and draw one disc in the colour they started with.
  Screen screen;
  // The steps of Render are written out because it selects and draws under the same flag, while
  // here the flag must drop between the two.
  screen.colour.SelectColour(1, true, screen.phaseColours, screen.palette);
  screen.running = false;
  PrepareFigureFrame(screen.stores, 7, 300, screen.colour.Colour(), screen.target);
  screen.rasteriser.Clear(kBackground);
  // Phase 2 is passed although phase 1 was selected: a switch that got through would show as black
  // or as phase 2's colour, and neither is accepted below.
  DrawFigureFrame(screen.stores, 7, 300, screen.Colours(2), screen.target);
  // 470, 508 and 660 lie on black rings when the session is running, as the catalogue's probes
  // show.
  for (int x : {400, 470, 508, 660, 699}) EXPECT_EQ(screen.At(x, 300), kPhase1) << x;
  EXPECT_EQ(screen.colour.Colour(), kPhase1);
}

// Records what a frame hands to the device.
class RecordingTarget final : public FigureTarget {
 public:
  // Keeps the vertex count and the first vertex's colour only, for example "upload 362 FFFF0000".
  // An empty span is recorded with colour 0, since it has no first vertex to read.
  void Upload(std::span<const Vertex> vertices) override {
    m_calls.push_back("upload " + std::to_string(vertices.size()) + " " +
                      Hex(vertices.empty() ? 0 : vertices[0].colour));
  }
  // Any type other than a fan is written as a list.
  void Draw(PrimitiveType type, std::uint32_t primitiveCount) override {
    m_calls.push_back(std::string(type == PrimitiveType::TriangleFan ? "fan " : "list ") +
                      std::to_string(primitiveCount));
  }
  const std::vector<std::string>& Calls() const { return m_calls; }

 private:
  static std::string Hex(std::uint32_t v) {
    // Eight hex digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
  }
  std::vector<std::string> m_calls;
};

TEST(FigureFrame, UploadsAndDrawsHandedToTheDevice) {
  const std::string red = "FFFF0000", black = "FF000000";
  // Figure 7 builds nothing before the frame: the disc store goes up as it
  // was (here never built), and the rings build it afresh.
  std::vector<std::string> rings = {"upload 362 00000000", "upload 362 " + red, "fan 360"};
  // Six pairs after the first disc make 13 discs, seven coloured and six black. The colour is
  // stored in the vertices, so every change of colour or radius needs an upload before its draw.
  // At full size the discs must go from large to small, as a later one covers what lies under it.
  for (int i = 0; i < 6; ++i) {
    rings.insert(rings.end(), {"upload 362 " + black, "fan 360", "upload 362 " + red, "fan 360"});
  }
  struct Case {
    int figure;
    std::vector<std::string> calls;
  };
  // A figure in two parts uploads and draws the first before it uploads the second, because both
  // are built in the same store. Figures 11 and 14 upload their vertices but draw nothing, and
  // unknown numbers do neither.
  const Case cases[] = {
      {1, {"upload 362 " + red, "fan 360"}},
      {2, {"upload 182 " + red, "fan 180", "upload 182 " + red, "fan 180"}},
      {3, {"upload 3 " + red, "list 1"}},
      {6, {"upload 3 " + red, "list 1", "upload 3 " + red, "list 1"}},
      {7, rings},
      {8, {"upload 6 " + red, "fan 4", "upload 6 " + red, "fan 4"}},
      {9, {"upload 11 " + red, "fan 9"}},
      {10, {"upload 7 " + red, "fan 5", "upload 7 " + red, "fan 5"}},
      {11, {"upload 182 " + red}},
      {14, {"upload 3 " + red}},
      {0, {}},
      {15, {}},
  };
  for (const Case& c : cases) {
    // A new Screen for each case: figure 7 expects its first upload to carry colour 0, which holds
    // only while the disc store has never been built.
    Screen screen;
    RecordingTarget target;
    screen.colour.SelectColour(1, true, screen.phaseColours, screen.palette);
    PrepareFigureFrame(screen.stores, c.figure, 300, screen.colour.Colour(), target);
    DrawFigureFrame(screen.stores, c.figure, 300, screen.Colours(1), target);
    // Compares the whole list, so an extra, missing or reordered call fails too.
    EXPECT_EQ(target.Calls(), c.calls) << "figure " << c.figure;
  }
}

}  // namespace
}  // namespace varnel::tests
