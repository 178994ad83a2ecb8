#pragma once
// Drawing onto a bitmap, with an origin and a clip rectangle so that each
// control draws in its own coordinates and never outside its area.

#include <string_view>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"

namespace varnel::toolkit {

class Canvas {
 public:
  Canvas(base::Bitmap& target, platform::FontProvider& fonts);

  // A canvas for the area (in this canvas's coordinates): the origin moves to
  // the area's top-left and the clip narrows to it.
  Canvas Child(const base::Rect& area) const;

  void FillRect(const base::Rect& rect, base::Colour colour);
  // A one-pixel frame just inside the rectangle.
  void FrameRect(const base::Rect& rect, base::Colour colour);
  // The same frame dotted: pixels alternate `on` and `off`, `on` at the
  // rectangle's top-left corner.
  void DotFrameRect(const base::Rect& rect, base::Colour on, base::Colour off);
  // Copies the bitmap with its top-left at `at` (alpha is ignored).
  void DrawBitmap(const base::Bitmap& bitmap, base::Point at);
  void DrawText(const platform::FontSpec& font, base::Point at, std::string_view utf8,
                base::Colour colour);
  int TextWidth(const platform::FontSpec& font, std::string_view utf8) const;
  int LineHeight(const platform::FontSpec& font) const;

  base::Bitmap& Target() const { return *m_target; }
  platform::FontProvider& Fonts() const { return *m_fonts; }
  base::Point Origin() const { return m_origin; }
  base::Rect Clip() const { return m_clip; }  // in the target's coordinates

 private:
  Canvas(base::Bitmap& target, platform::FontProvider& fonts, base::Point origin, base::Rect clip);
  base::Bitmap* m_target;
  platform::FontProvider* m_fonts;
  base::Point m_origin;
  base::Rect m_clip;
};

}  // namespace varnel::toolkit
