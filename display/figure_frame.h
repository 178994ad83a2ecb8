#pragma once
// The figure part of one figure frame: the phase's figure, its second part,
// or the rings, each part built, uploaded and drawn in turn.
// The caller clears, draws the code image and presents; this part only
// draws, through a target that the device layer or the software rasteriser
// provides.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "display/figures.h"
#include "display/palette.h"
#include "platform/vertex.h"
#include "renderer/software_rasteriser.h"

namespace varnel::display {

// The display's single vertex buffer and the draws from it.
class FigureTarget {
 public:
  virtual ~FigureTarget() = default;
  // Copies the vertices into the buffer (a failed copy leaves it as it was).
  virtual void Upload(std::span<const platform::Vertex> vertices) = 0;
  // Draws primitiveCount triangles of the type from the start of the buffer.
  virtual void Draw(platform::PrimitiveType type, std::uint32_t primitiveCount) = 0;
};

// A target drawing into a software rasteriser, with the buffer in memory.
class RasteriserFigureTarget final : public FigureTarget {
 public:
  explicit RasteriserFigureTarget(renderer::SoftwareRasteriser& rasteriser)
      : m_rasteriser(rasteriser) {}
  void Upload(std::span<const platform::Vertex> vertices) override;
  void Draw(platform::PrimitiveType type, std::uint32_t primitiveCount) override;

 private:
  renderer::SoftwareRasteriser& m_rasteriser;
  std::vector<platform::Vertex> m_buffer;
};

// The colour state a frame builds in, and what the rings read to switch it
// between black and the phase's colour as SelectColour does.
struct FrameColours {
  ColourState& state;
  const Palette& palette;
  std::span<const std::uint16_t, 3> phaseColours;
  int phaseNumber = 1;
  // Read at every switch: a stop from the timer's other thread in the
  // middle of the rings freezes the colour where it is.
  std::function<bool()> sessionRunning;

  void Select(int which) const {
    state.SelectColour(which, sessionRunning(), phaseColours, palette);
  }
};

// Copies the figure's store into the target's buffer; nothing outside 1..14.
void UploadFigure(const FigureStores& stores, int figure, FigureTarget& target);

// Before the frame is cleared: builds the figure at the size in the current
// colour and uploads it.
void PrepareFigureFrame(FigureStores& stores, int figure, int size, std::uint32_t colour,
                        FigureTarget& target);

// After the code image: draws the prepared figure, then its second part
// built at the same size; figure 7 draws its rings and leaves the colour at
// the phase's. Figures 11..14 and numbers outside 1..14 draw nothing.
void DrawFigureFrame(FigureStores& stores, int figure, int size, const FrameColours& colours,
                     FigureTarget& target);

}  // namespace varnel::display
