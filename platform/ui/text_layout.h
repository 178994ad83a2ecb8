#pragma once
// Breaking a caption into the lines a label shows.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"

namespace varnel::platform {

// Splits at line breaks ("\r\n", "\n\r", "\r" or "\n", each one break) and,
// with `wordWrap`, also between words so that no line is wider than `width`
// (a single word wider than that stands alone on its line).
std::vector<std::string> LayoutLines(const Font& font, std::string_view utf8, int width,
                                     bool wordWrap);

}  // namespace varnel::platform
