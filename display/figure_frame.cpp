#include "display/figure_frame.h"

#include <optional>

namespace varnel {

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
void DrawRings(FigureStores& stores, int size, const FrameColours& colours,
               FigureTarget& target) {
  const FigureDraw disc{PrimitiveType::TriangleFan, kDiscTriangles, 0};
  BuildUploadDraw(stores, kDiscFigure, size, colours.state.Colour(), disc, target);
  const int step = (size - 30) / 7;  // truncated toward zero, also when negative
  for (int i = 1; i <= kRingCount; ++i) {
    colours.Select(0);
    BuildUploadDraw(stores, kDiscFigure, size - step * i, colours.state.Colour(), disc, target);
    colours.Select(colours.phaseNumber);
    BuildUploadDraw(stores, kDiscFigure, size - step * i - kRingWidth, colours.state.Colour(),
                    disc, target);
  }
}

}  // namespace

void RasteriserFigureTarget::Upload(std::span<const platform::Vertex> vertices) {
  m_buffer.assign(vertices.begin(), vertices.end());
}

void RasteriserFigureTarget::Draw(PrimitiveType type, std::uint32_t primitiveCount) {
  m_rasteriser.DrawPrimitive(type, m_buffer, 0, primitiveCount);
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

}  // namespace varnel
