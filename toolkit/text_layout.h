#pragma once
// Breaking a caption into the lines a label shows.

#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace varnel::platform {

// Splits at line breaks ("\r\n", "\n\r", "\r" or "\n", each one break) and,
// with `wordWrap`, also between words so that no line is wider than `width`
// (a single word wider than that stands alone on its line, or with
// `breakLongWords` is cut into pieces that fit, at least one character each).
std::vector<std::string> LayoutLines(const Font& font, std::string_view utf8, int width,
                                     bool wordWrap, bool breakLongWords = false);

// The lines of a text as a list of lines takes it: "\r\n" is one break, a
// lone "\r" or "\n" another (so "\n\r" is two).
std::vector<std::string> SplitLines(std::string_view utf8);

}  // namespace varnel::platform
