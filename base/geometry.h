#pragma once
// Pixel geometry of windows and controls.

#include <algorithm>
#include <cstdint>

namespace varnel::base {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width; }   // one past the last column
  int Bottom() const { return top + height; }  // one past the last row
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(Point p) const {
    return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom();
  }
  Rect Intersect(const Rect& o) const {
    const int l = std::max(left, o.left), t = std::max(top, o.top);
    const int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    return r > l && b > t ? Rect{l, t, r - l, b - t} : Rect{l, t, 0, 0};
  }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, width, height}; }
  bool operator==(const Rect&) const = default;
};

// Colours are 0xAARRGGBB.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0xFF000000;
inline constexpr Colour kWhite = 0xFFFFFFFF;
inline constexpr Colour kLime = 0xFF00FF00;
inline constexpr Colour kGrey = 0xFF808080;
// The system's button-face colour, the plain colour of the program's windows.
inline constexpr Colour kButtonFace = 0xFFF0F0F0;
inline constexpr Colour kHighlight = 0xFF0078D7;
inline constexpr Colour kHighlightText = 0xFFFFFFFF;

}  // namespace varnel::base
