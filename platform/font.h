#pragma once
// Fonts by name, as the program names them ("Tahoma", "Times New Roman",
// "MS Sans Serif", "System"); the window system resolves a name to the nearest
// installed font.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "base/geometry.h"

namespace varnel::platform {

struct FontSpec {
  std::string name = "Tahoma";
  int pixelHeight = 11;  // character height in pixels (the em size)
  bool bold = false;
  bool operator==(const FontSpec&) const = default;
};

// Points to pixels at 96 pixels per inch, rounded as the original platform
// rounds them (8 points are 11 pixels).
int PointsToPixels(int points);

class Font {
 public:
  virtual ~Font() = default;
  // Distance between the baselines of two lines.
  virtual int LineHeight() const = 0;
  virtual int TextWidth(std::string_view utf8) const = 0;
  // Draws one line of text with its top-left corner at `origin`, only inside
  // `clip`, blending the glyphs' coverage over what the bitmap holds.
  virtual void DrawText(base::Bitmap& target, base::Point origin, std::string_view utf8,
                        base::Colour colour, const base::Rect& clip) const = 0;
};

// The length in bytes of the longest head of the text (whole characters,
// at least one) no wider than `width` in `font`. It measures no more than
// about twice that head, whatever follows, so it stays cheap on a text of a
// megabyte.
std::size_t FittingHead(const Font& font, std::string_view utf8, int width);

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  // Never null: a name that resolves to nothing falls back to a default font.
  virtual std::shared_ptr<const Font> Get(const FontSpec& font) = 0;
};

}  // namespace varnel::platform
