#pragma once
// Drawing onto a bitmap, with an origin and a clip rectangle so that each
// control draws in its own coordinates and never outside its area.

#include <string_view>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"

namespace varnel::platform {

class Canvas {
 public:
  Canvas(Bitmap& target, FontProvider& fonts);

  // A canvas for the area (in this canvas's coordinates): the origin moves to
  // the area's top-left and the clip narrows to it.
  Canvas Child(const Rect& area) const;

  void FillRect(const Rect& rect, Colour colour);
  // A one-pixel frame just inside the rectangle.
  void FrameRect(const Rect& rect, Colour colour);
  // The same frame dotted: pixels alternate `on` and `off`, `on` at the
  // rectangle's top-left corner.
  void DotFrameRect(const Rect& rect, Colour on, Colour off);
  // Copies the bitmap with its top-left at `at` (alpha is ignored).
  void DrawBitmap(const Bitmap& bitmap, Point at);
  void DrawText(const FontSpec& font, Point at, std::string_view utf8, Colour colour);
  int TextWidth(const FontSpec& font, std::string_view utf8) const;
  int LineHeight(const FontSpec& font) const;

  Bitmap& Target() const { return *m_target; }
  FontProvider& Fonts() const { return *m_fonts; }
  Point Origin() const { return m_origin; }
  Rect Clip() const { return m_clip; }  // in the target's coordinates

 private:
  Canvas(Bitmap& target, FontProvider& fonts, Point origin, Rect clip);
  Bitmap* m_target;
  FontProvider* m_fonts;
  Point m_origin;
  Rect m_clip;
};

}  // namespace varnel::platform
