/*
 * Gives the course tool's code images fonts from Windows through GDI.
 */
#include "backends/win32/gdi_fonts.h"
#include "tools/course/tool_fonts.h"

namespace varnel::tools {

std::unique_ptr<platform::FontProvider> MakeToolFonts() {
  return std::make_unique<win32::GdiFontProvider>();
}

}  // namespace varnel::tools
