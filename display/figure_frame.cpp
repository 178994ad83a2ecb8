#include "display/figure_frame.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace varnel::display {

namespace {

using platform::PrimitiveType;

constexpr int kDiscFigure = 1;
constexpr std::uint32_t kDiscTriangles = 360;
constexpr int kRingCount = 6;
constexpr int kRingWidth = 5;  // width of each black ring, in pixels

void BuildUploadDraw(FigureStores& stores, int figure, int size, std::uint32_t colour,
                     const FigureDraw& draw, FigureTarget& target) {
  stores.BuildFigure(figure, size, colour);
  UploadFigure(stores, figure, target);
  target.Draw(draw.type, draw.primitiveCount);
}

// A disc of the size, then six pairs of a black disc and a smaller coloured
// one, each pair `step` pixels inside the last: coloured bands with thin black
// rings between them. At small sizes the step is negative and the pairs grow
// outwards instead.
void DrawRings(FigureStores& stores, int size, const FrameColours& colours, FigureTarget& target) {
  const FigureDraw disc{PrimitiveType::TriangleFan, kDiscTriangles, 0};
  BuildUploadDraw(stores, kDiscFigure, size, colours.state.Colour(), disc, target);
  // In 64 bits: any int size is drawn without overflow (the display uses
  // 0 to 300; the course tool takes what the user gives).
  const std::int64_t step = (std::int64_t{size} - 30) / 7;  // truncated toward zero
  const auto ring = [&](int i, int inset) {
    const std::int64_t radius = std::int64_t{size} - step * i - inset;
    return static_cast<int>(std::clamp<std::int64_t>(radius, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  };
  for (int i = 1; i <= kRingCount; ++i) {
    colours.Select(0);
    BuildUploadDraw(stores, kDiscFigure, ring(i, 0), colours.state.Colour(), disc, target);
    colours.Select(colours.phaseNumber);
    BuildUploadDraw(stores, kDiscFigure, ring(i, kRingWidth), colours.state.Colour(), disc, target);
  }
}

}  // namespace

void RasteriserFigureTarget::Upload(std::span<const platform::Vertex> vertices) {
  m_buffer.assign(vertices.begin(), vertices.end());
}

void RasteriserFigureTarget::Draw(PrimitiveType type, std::uint32_t primitiveCount) {
  m_rasteriser.DrawTriangles(type, m_buffer, 0, primitiveCount);
}

void UploadFigure(const FigureStores& stores, int figure, FigureTarget& target) {
  const auto store = stores.StoreOf(figure);
  if (!store.empty()) target.Upload(store);
}

void PrepareFigureFrame(FigureStores& stores, int figure, int size, std::uint32_t colour,
                        FigureTarget& target) {
  stores.BuildFigure(figure, size, colour);
  UploadFigure(stores, figure, target);
}

void DrawFigureFrame(FigureStores& stores, int figure, int size, const FrameColours& colours,
                     FigureTarget& target) {
  if (figure == kRingsFigure) {
    DrawRings(stores, size, colours, target);
    return;
  }
  const std::optional<FigureDraw> draw = FigureDrawOf(figure);
  if (!draw || IsSecondPart(figure)) return;
  target.Draw(draw->type, draw->primitiveCount);
  if (draw->secondPart != 0) {
    BuildUploadDraw(stores, draw->secondPart, size, colours.state.Colour(), *draw, target);
  }
}

}  // namespace varnel::display
