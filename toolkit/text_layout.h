#pragma once
// Breaking a caption into the lines a label shows.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace varnel::toolkit {

// Splits at line breaks ("\r\n", "\n\r", "\r" or "\n", each one break) and,
// with `wordWrap`, also between words so that no line is wider than `width`
// (a single word wider than that stands alone on its line, or with
// `breakLongWords` is cut into pieces that fit, at least one character each).
// Stops once it has more than `maxLines` lines: the caller then knows that
// the text goes on. The time it takes grows with the length of the text it
// lays out.
std::vector<std::string> LayoutLines(
    const platform::Font& font, std::string_view utf8, int width, bool wordWrap,
    bool breakLongWords = false, std::size_t maxLines = std::numeric_limits<std::size_t>::max());

// The longest head of the text that fits `width` together with a "…" after
// it, and the "…".
std::string Ellipsized(const platform::Font& font, std::string_view utf8, int width);

// The lines of a text as a list of lines takes it: "\r\n" is one break, a
// lone "\r" or "\n" another (so "\n\r" is two).
std::vector<std::string> SplitLines(std::string_view utf8);

}  // namespace varnel::toolkit
