#pragma once
// Draws the session display's frames into a back buffer in memory: clears,
// filled triangles from screen-space vertices, and an unscaled colour-keyed
// picture on top of which the figures are drawn.
//
// Coverage rules (those of the graphics device the display was written for,
// so the figures keep their exact pixels):
// - Pixel (x, y) is sampled at its centre, which lies at the integer point
//   (x, y); there is no half-pixel offset.
// - Vertex positions are first snapped to 1/256 of a pixel (round to nearest,
//   ties to even). All further coverage arithmetic is exact integer
//   arithmetic on the snapped positions, so triangles that share an edge
//   agree on every sample along it.
// - A sample strictly inside a triangle is covered. A sample exactly on an
//   edge is covered only when that edge is a top edge (horizontal, with the
//   triangle below it) or a left edge (the triangle lies to its right; y runs
//   downwards). So two triangles sharing an edge cover each sample on it
//   exactly once, and a shape's outermost right column and bottom row of
//   samples, if they lie exactly on its outline, are left out: a rectangle
//   from (1, 1) to (799, 599) covers columns 1..798 and rows 1..598.
// - Triangles whose vertices run counter-clockwise on the screen are culled;
//   clockwise ones are drawn. A triangle of zero area after snapping draws
//   nothing.
// - A triangle with a coordinate that is not a number, or beyond
//   kGuardBand pixels from the origin, draws nothing; no figure comes near.
// - The colour is interpolated linearly across the triangle from its three
//   vertices (Gouraud). When the three colours are equal, which is always
//   the case for the figures, the triangle is filled with that colour
//   directly, which gives the same pixels without any per-pixel arithmetic.
// - Pixels are written as they are, without blending. The back buffer has no
//   alpha channel: every pixel written carries alpha 0xFF.
// - A fan in one colour is scanned as a few convex pieces rather than
//   triangle by triangle (a disc in three instead of 360); the samples
//   covered are exactly those of its triangles.

#include <cstdint>
#include <span>
#include <vector>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/vertex.h"

namespace varnel::renderer {

class SoftwareRasteriser {
 public:
  // Largest back buffer side; the integer edge arithmetic is sized for it.
  static constexpr int kMaxSide = 8192;
  // Largest distance of a vertex from the origin, in pixels, in either axis.
  static constexpr float kGuardBand = 1048576.0f;
  // Vertex positions are snapped to 1 / 2^kSubpixelBits of a pixel.
  static constexpr int kSubpixelBits = 8;

  // A back buffer of this size, opaque black. Throws std::invalid_argument
  // unless both sides lie in 1..kMaxSide.
  SoftwareRasteriser(int width, int height);

  const base::Bitmap& BackBuffer() const { return m_backBuffer; }

  // Fills the whole back buffer with the colour (made opaque).
  void Clear(std::uint32_t colour);

  // Draws primitiveCount triangles made from the vertices starting at
  // startVertex. A call that would read past the end of the vertices, or an
  // unknown primitive type, draws nothing and returns false; a count of zero
  // draws nothing and returns true.
  bool DrawTriangles(platform::PrimitiveType type, std::span<const platform::Vertex> vertices,
                     std::uint32_t startVertex, std::uint32_t primitiveCount);

  // Copies the source rectangle of the texture, unscaled, with its top-left
  // corner at `at`, clipped to the texture and to the back buffer. Texels of
  // alpha 0 (made transparent by a colour key) are skipped; all others are
  // written opaque.
  void DrawSprite(const base::Bitmap& texture, base::Rect source, base::Point at);

 private:
  // A row of the back buffer's width in the colour, kept until the colour
  // changes: spans of one colour are copied from it.
  const std::uint32_t* SolidRow(std::uint32_t colour);

  base::Bitmap m_backBuffer;
  std::vector<std::uint32_t> m_solidRow;
};

}  // namespace varnel::renderer
