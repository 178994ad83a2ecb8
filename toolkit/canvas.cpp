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
  return !bitmap.Empty() &&
         bitmap.pixels.size() >= static_cast<std::size_t>(bitmap.width) * bitmap.height;
}

}  // namespace

Canvas::Canvas(Bitmap& target, platform::FontProvider& fonts)
    : Canvas(target, fonts, Point{}, Whole(target)) {}

Canvas::Canvas(Bitmap& target, platform::FontProvider& fonts, Point origin, Rect clip)
    : m_target(&target),
      m_fonts(&fonts),
      m_origin(origin),
      m_clip(Complete(target) ? clip.Intersect(Whole(target)) : Rect{}) {}

Canvas Canvas::Child(const Rect& area) const {
  const Rect onTarget = area.Offset(m_origin.x, m_origin.y);
  return Canvas(*m_target, *m_fonts, Point{onTarget.left, onTarget.top},
                m_clip.Intersect(onTarget));
}

void Canvas::FillRect(const Rect& rect, Colour colour) {
  const Rect r = rect.Offset(m_origin.x, m_origin.y).Intersect(m_clip);
  if (r.Empty()) return;
  for (int y = r.top; y < r.Bottom(); ++y) {
    auto row = m_target->pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_target->width;
    std::fill(row + r.left, row + r.Right(), colour);
  }
}

void Canvas::FrameRect(const Rect& rect, Colour colour) {
  if (rect.Empty()) return;
  FillRect({rect.left, rect.top, rect.width, 1}, colour);
  FillRect({rect.left, rect.Bottom() - 1, rect.width, 1}, colour);
  FillRect({rect.left, rect.top, 1, rect.height}, colour);
  FillRect({rect.Right() - 1, rect.top, 1, rect.height}, colour);
}

void Canvas::DotFrameRect(const Rect& rect, Colour on, Colour off) {
  if (rect.Empty()) return;
  const auto dot = [&](int x, int y) {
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
  const Rect placed{at.x + m_origin.x, at.y + m_origin.y, bitmap.width, bitmap.height};
  const Rect r = placed.Intersect(m_clip);
  if (r.Empty()) return;
  for (int y = r.top; y < r.Bottom(); ++y) {
    const std::size_t from =
        static_cast<std::size_t>(y - placed.top) * bitmap.width + (r.left - placed.left);
    const std::size_t to = static_cast<std::size_t>(y) * m_target->width + r.left;
    for (int x = 0; x < r.width; ++x) {
      // The window shows an opaque picture whatever alpha the source carries.
      m_target->pixels[to + x] = bitmap.pixels[from + x] | 0xFF000000u;
    }
  }
}

void Canvas::DrawText(const platform::FontSpec& font, Point at, std::string_view utf8,
                      Colour colour) {
  if (m_clip.Empty() || utf8.empty()) return;
  m_fonts->Get(font)->DrawText(*m_target, {at.x + m_origin.x, at.y + m_origin.y}, utf8, colour,
                               m_clip);
}

int Canvas::TextWidth(const platform::FontSpec& font, std::string_view utf8) const {
  return m_fonts->Get(font)->TextWidth(utf8);
}

int Canvas::LineHeight(const platform::FontSpec& font) const {
  return m_fonts->Get(font)->LineHeight();
}

}  // namespace varnel::toolkit
