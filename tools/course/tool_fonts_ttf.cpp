/*
 * Gives the course tool's code images fonts through the TTF provider.
 */
#include "backends/ttf/ttf_font_provider.h"
#include "tools/course/tool_fonts.h"

namespace varnel::tools {

std::unique_ptr<platform::FontProvider> MakeToolFonts() {
  return std::make_unique<ttf::TtfFontProvider>();
}

}  // namespace varnel::tools
