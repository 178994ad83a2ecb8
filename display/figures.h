#pragma once
// The fourteen figures of the session display: their vertices at a given
// size, the store each one is written into, and how each is drawn.
//
// Figures 2, 6, 8 and 10 are drawn in two parts; their second parts are
// figures 11, 14, 12 and 13, built into the same store and drawn with the
// same primitive type and count. Figure 7 (rings) is a stack of discs of
// figure 1. Every triangle runs clockwise on the screen, so none is culled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/vertex.h"

namespace varnel::display {

// Figures are drawn at sizes 0..kFullFigureSize; the full size is the
// radius of the disc.
inline constexpr int kFullFigureSize = 300;
inline constexpr int kRingsFigure = 7;

// Vertices of the figure's store (figure 7 counts as a disc); 0 outside 1..14.
std::uint32_t FigureVertexCount(int figure);

struct FigureDraw {
  platform::PrimitiveType type = platform::PrimitiveType::TriangleFan;
  std::uint32_t primitiveCount = 0;
  int secondPart = 0;  // 0, or the figure (11..14) drawn after this one
};

// How the figure is drawn: for 7 the disc the rings are made of, for 11..14
// the way they are drawn as second parts. None outside 1..14.
std::optional<FigureDraw> FigureDrawOf(int figure);

// Figures 11..14 exist only as second parts: as a phase's figure they are
// built but draw nothing.
constexpr bool IsSecondPart(int figure) { return figure >= 11 && figure <= 14; }

// One store per shape class; a figure writes its vertices into the store of
// its class, which is then copied to the device whole.
class FigureStores {
 public:
  static constexpr std::size_t kDiscCount = 362;
  static constexpr std::size_t kHalfDiscCount = 182;
  static constexpr std::size_t kTriangleCount = 3;
  static constexpr std::size_t kQuadCount = 6;
  static constexpr std::size_t kPentagonCount = 7;
  static constexpr std::size_t kNonagonCount = 11;

  // Writes the figure at the size (any integer; 300 is full size) into its
  // store, every vertex in the colour, and returns the vertices written.
  // Figure 7 and numbers outside 1..14 write nothing and return none.
  std::span<const platform::Vertex> BuildFigure(int figure, int size, std::uint32_t colour);

  // The whole store of the figure (figure 7: the disc store); empty outside
  // 1..14.
  std::span<const platform::Vertex> StoreOf(int figure) const;

  std::span<const platform::Vertex, kDiscCount> DiscVertices() const { return m_discVertices; }
  std::span<const platform::Vertex, kHalfDiscCount> HalfDiscVertices() const {
    return m_halfDiscVertices;
  }
  std::span<const platform::Vertex, kTriangleCount> TriangleVertices() const {
    return m_triangleVertices;
  }
  std::span<const platform::Vertex, kQuadCount> QuadVertices() const { return m_quadVertices; }
  std::span<const platform::Vertex, kPentagonCount> PentagonVertices() const {
    return m_pentagonVertices;
  }
  std::span<const platform::Vertex, kNonagonCount> NonagonVertices() const {
    return m_nonagonVertices;
  }

 private:
  std::array<platform::Vertex, kDiscCount> m_discVertices{};
  std::array<platform::Vertex, kHalfDiscCount> m_halfDiscVertices{};
  std::array<platform::Vertex, kTriangleCount> m_triangleVertices{};
  std::array<platform::Vertex, kQuadCount> m_quadVertices{};
  std::array<platform::Vertex, kPentagonCount> m_pentagonVertices{};
  std::array<platform::Vertex, kNonagonCount> m_nonagonVertices{};
};

}  // namespace varnel::display
