#pragma once
// The fonts the course tool draws code images with: the system's, found as
// the program finds them.

#include <memory>

#include "platform/font.h"

namespace varnel::tools {

std::unique_ptr<platform::FontProvider> MakeToolFonts();

}  // namespace varnel::tools
