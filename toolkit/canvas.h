#pragma once
// Drawing onto a bitmap, with an origin and a clip rectangle so that each
// control draws in its own coordinates and never outside its area.
//
// Coordinates are logical: on a screen of a higher density (scale 2, 3) the
// target has `scale` pixels for each of them, rectangles and pictures cover
// scale x scale pixels for each of theirs, and text is drawn from the font
// at `scale` times its size. Text is measured at its logical size, so that
// what is laid out is the same at every scale.

#include <string_view>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"

namespace varnel::toolkit {

class Canvas {
 public:
  Canvas(base::Bitmap& target, platform::FontProvider& fonts, int scale = 1);

  // A canvas for the area (in this canvas's coordinates): the origin moves to
  // the area's top-left and the clip narrows to it.
  Canvas Child(const base::Rect& area) const;

  void FillRect(const base::Rect& rect, base::Colour colour);
  // A one-pixel frame just inside the rectangle.
  void FrameRect(const base::Rect& rect, base::Colour colour);
  // The same frame dotted: pixels alternate `on` and `off`, `on` at the
  // rectangle's top-left corner.
  void DotFrameRect(const base::Rect& rect, base::Colour on, base::Colour off);
  // Copies the bitmap with its top-left at `at` (alpha is ignored), each of
  // its pixels scale x scale pixels of the target: kept sharp.
  void DrawBitmap(const base::Bitmap& bitmap, base::Point at);
  void DrawText(const platform::FontSpec& font, base::Point at, std::string_view utf8,
                base::Colour colour);
  int TextWidth(const platform::FontSpec& font, std::string_view utf8) const;
  int LineHeight(const platform::FontSpec& font) const;

  // What the target shows of the area from the origin `size` wide and high,
  // at the target's density (outside the clip: transparent black), and the
  // same drawn back at `at`: for a control that shows a copy of itself.
  base::Bitmap CopyOut(base::Size size) const;
  void DrawCopy(const base::Bitmap& copy, base::Point at);

  platform::FontProvider& Fonts() const { return *m_fonts; }
  int Scale() const { return m_scale; }
  // The clip in the target's own pixels.
  base::Rect Clip() const { return m_clip; }

 private:
  Canvas(base::Bitmap& target, platform::FontProvider& fonts, int scale, base::Point origin,
         base::Rect clip);
  // A rectangle of this canvas in the target's pixels.
  base::Rect OnTarget(const base::Rect& rect) const;
  base::Bitmap* m_target;
  platform::FontProvider* m_fonts;
  int m_scale;
  base::Point m_origin;  // logical
  base::Rect m_clip;     // the target's pixels
};

}  // namespace varnel::toolkit
