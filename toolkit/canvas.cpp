/*
 * Draws rectangles, bitmaps and text into a bitmap, taking positions in form pixels and writing
 * `scale` times as many target pixels each way. OnTarget adds the origin and then scales, while
 * the clip is already in target pixels; drawing is cut to that clip, which keeps writes inside the
 * bitmap. Child canvases share the target and narrow the clip. The canvas keeps only pointers to
 * the target and the fonts, so both must outlive it.
 */
#include "toolkit/canvas.h"

#include <algorithm>
#include <cstddef>

namespace varnel::toolkit {

using base::Bitmap;
using base::Colour;
using base::Point;
using base::Rect;

namespace {

Rect Whole(const Bitmap& bitmap) {
  return bitmap.Empty() ? Rect{} : Rect{0, 0, bitmap.width, bitmap.height};
}

// A bitmap whose pixel store is shorter than its size says is treated as
// empty rather than read past its end.
bool Complete(const Bitmap& bitmap) {
  // The cast comes before the product, so that a large width times height does not overflow int.
  return !bitmap.Empty() &&
         bitmap.pixels.size() >= static_cast<std::size_t>(bitmap.width) * bitmap.height;
}

Rect Scaled(const Rect& rect, int scale) {
  return {rect.left * scale, rect.top * scale, rect.width * scale, rect.height * scale};
}

// Copies the pixels of `from` that land inside `clip` when its top-left is
// at `placed`'s, each `scale` x `scale` times (alpha made opaque).
void Blit(const Bitmap& from, const Rect& placed, const Rect& clip, int scale, Bitmap& to) {
  const Rect r = placed.Intersect(clip);
  if (r.Empty()) return;
  for (int y = r.top; y < r.Bottom(); ++y) {
    // Counted from the picture's own top, not the clipped one, so a cut picture still shows the
    // right part. At scale 2 the offsets 0 and 1 read source row 0, and 2 and 3 read row 1.
    const std::size_t row = static_cast<std::size_t>((y - placed.top) / scale) * from.width;
    const std::size_t at = static_cast<std::size_t>(y) * to.width + r.left;
    if (scale == 1) {
      const std::size_t first = row + static_cast<std::size_t>(r.left - placed.left);
      for (int x = 0; x < r.width; ++x) to.pixels[at + x] = from.pixels[first + x] | 0xFF000000u;
      continue;
    }
    for (int x = 0; x < r.width; ++x) {
      const std::size_t source = row + static_cast<std::size_t>((r.left + x - placed.left) / scale);
      to.pixels[at + x] = from.pixels[source] | 0xFF000000u;
    }
  }
}

}  // namespace

Canvas::Canvas(Bitmap& target, platform::FontProvider& fonts, int scale)
    : Canvas(target, fonts, std::max(1, scale), Point{}, Whole(target)) {}

// Takes the origin in form pixels but the clip in target pixels. An incomplete target gets an
// empty clip, which turns all drawing into nothing.
Canvas::Canvas(Bitmap& target, platform::FontProvider& fonts, int scale, Point origin, Rect clip)
    : m_target(&target),
      m_fonts(&fonts),
      m_scale(scale),
      m_origin(origin),
      m_clip(Complete(target) ? clip.Intersect(Whole(target)) : Rect{}) {}

Rect Canvas::OnTarget(const Rect& rect) const {
  // With origin (10, 5) and scale 2, {3, 2, 5, 4} becomes {26, 14, 10, 8}.
  return Scaled(rect.Offset(m_origin.x, m_origin.y), m_scale);
}

Canvas Canvas::Child(const Rect& area) const {
  const Rect onTarget = area.Offset(m_origin.x, m_origin.y);
  // Intersecting with the parent's clip keeps a child that reaches past its parent from drawing
  // outside it.
  return Canvas(*m_target, *m_fonts, m_scale, Point{onTarget.left, onTarget.top},
                m_clip.Intersect(Scaled(onTarget, m_scale)));
}

void Canvas::FillRect(const Rect& rect, Colour colour) {
  const Rect r = OnTarget(rect).Intersect(m_clip);
  if (r.Empty()) return;
  for (int y = r.top; y < r.Bottom(); ++y) {
    auto row = m_target->pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_target->width;
    std::fill(row + r.left, row + r.Right(), colour);
  }
}

void Canvas::FrameRect(const Rect& rect, Colour colour) {
  // Without this a rectangle of no height would still get its top and bottom lines, which are 1
  // high whatever the height.
  if (rect.Empty()) return;
  FillRect({rect.left, rect.top, rect.width, 1}, colour);
  FillRect({rect.left, rect.Bottom() - 1, rect.width, 1}, colour);
  FillRect({rect.left, rect.top, 1, rect.height}, colour);
  FillRect({rect.Right() - 1, rect.top, 1, rect.height}, colour);
}

void Canvas::DotFrameRect(const Rect& rect, Colour on, Colour off) {
  if (rect.Empty()) return;
  const auto dot = [&](int x, int y) {
    // The parity counts from the rectangle's corner, so the corner is `on` and the pattern moves
    // with the rectangle.
    FillRect({x, y, 1, 1}, (x - rect.left + y - rect.top) % 2 == 0 ? on : off);
  };
  for (int x = rect.left; x < rect.Right(); ++x) {
    dot(x, rect.top);
    dot(x, rect.Bottom() - 1);
  }
  for (int y = rect.top + 1; y < rect.Bottom() - 1; ++y) {
    dot(rect.left, y);
    dot(rect.Right() - 1, y);
  }
}

void Canvas::DrawBitmap(const Bitmap& bitmap, Point at) {
  if (!Complete(bitmap)) return;
  Blit(bitmap, OnTarget({at.x, at.y, bitmap.width, bitmap.height}), m_clip, m_scale, *m_target);
}

void Canvas::DrawText(const platform::FontSpec& font, Point at, std::string_view utf8,
                      Colour colour) {
  if (m_clip.Empty() || utf8.empty()) return;
  platform::FontSpec drawn = font;
  // Larger glyphs are asked for instead of enlarging small ones: a height of 32 becomes 64 at
  // scale 2.
  drawn.pixelHeight *= m_scale;
  m_fonts->Get(drawn)->DrawText(*m_target,
                                {(at.x + m_origin.x) * m_scale, (at.y + m_origin.y) * m_scale},
                                utf8, colour, m_clip);
}

int Canvas::TextWidth(const platform::FontSpec& font, std::string_view utf8) const {
  // Measured with the unscaled font, so the result is in form pixels and a layout stays the same
  // at any scale.
  return m_fonts->Get(font)->TextWidth(utf8);
}

int Canvas::LineHeight(const platform::FontSpec& font) const {
  return m_fonts->Get(font)->LineHeight();
}

// The copy is in target pixels: a size of 10 x 4 gives 20 x 8 at scale 2. Pixels outside the clip
// stay 0, and a negative size gives an empty bitmap.
Bitmap Canvas::CopyOut(base::Size size) const {
  Bitmap out;
  const Rect area = OnTarget({0, 0, size.width, size.height});
  out.width = std::max(0, area.width);
  out.height = std::max(0, area.height);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const Rect r = area.Intersect(m_clip);
  if (r.Empty()) return out;
  for (int y = r.top; y < r.Bottom(); ++y) {
    const auto from = m_target->pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_target->width;
    std::copy(from + r.left, from + r.Right(),
              out.pixels.begin() + static_cast<std::ptrdiff_t>(y - area.top) * out.width +
                  (r.left - area.left));
  }
  return out;
}

void Canvas::DrawCopy(const Bitmap& copy, Point at) {
  if (!Complete(copy)) return;
  const Rect placed = OnTarget({at.x, at.y, 0, 0});
  // Only the position is scaled; the copy already has target pixels, hence the scale of 1.
  Blit(copy, {placed.left, placed.top, copy.width, copy.height}, m_clip, 1, *m_target);
}

}  // namespace varnel::toolkit
