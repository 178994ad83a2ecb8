#pragma once
// varnel-course code-image: the code image of an .arc4 course, drawn from the
// value block of its extra block with the program's fonts and written to a
// file of the caller's choosing, so that it can be looked at without running
// a session.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/font.h"

namespace varnel::tools {

// The fonts are made only once the course has been read.
using FontProviderFactory = std::function<std::unique_ptr<platform::FontProvider>()>;

// The whole command on its arguments (those after "code-image": COURSE OUT):
// 0 on success, 1 when the course is not an .arc4 course, cannot be read, or
// its image cannot be made or written; messages go to err. Bad arguments
// throw an ArgumentError (tools/cli).
int CodeImageCommand(const std::vector<std::string>& args, const FontProviderFactory& makeFonts,
                     std::ostream& err);

}  // namespace varnel::tools
