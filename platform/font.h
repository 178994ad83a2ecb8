#pragma once
// Fonts by name, as the program names them ("Tahoma", "Times New Roman",
// "MS Sans Serif", "System"); the window system resolves a name to the nearest
// installed font.

#include <cstddef>
#include <cstdint>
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

// The head of a long text that can reach into `room` pixels in `font`, the
// character that shows in part included: what lies beyond can never show. A
// short text whole, unmeasured.
std::string_view VisibleHead(const Font& font, std::string_view utf8, int room);

// The pixel `under` with `colour` blended over it where glyphs cover it by
// `coverage` (0 to 255), at the colour's own opacity. Both 0xAARRGGBB with
// straight alpha: over a transparent pixel the colour stays the same and only
// the opacity grows.
std::uint32_t CoverageOver(std::uint32_t under, base::Colour colour, unsigned coverage);

// Stands in when not a single font can be had, so that callers always get a
// font; it measures nothing and draws nothing.
class EmptyFont final : public Font {
 public:
  explicit EmptyFont(int lineHeight) : m_lineHeight(lineHeight) {}
  int LineHeight() const override { return m_lineHeight; }
  int TextWidth(std::string_view) const override { return 0; }
  void DrawText(base::Bitmap&, base::Point, std::string_view, base::Colour,
                const base::Rect&) const override {}

 private:
  int m_lineHeight;
};

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  // Never null: a name that resolves to nothing falls back to a default font.
  virtual std::shared_ptr<const Font> Get(const FontSpec& font) = 0;
};

}  // namespace varnel::platform
