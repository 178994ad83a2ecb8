/*
 * Reads a course, takes the value block out of its extra block and has it drawn into an image
 * file. Each step runs only when the one before it succeeded, and a failure handled here writes
 * one line to err and returns 1.
 */
#include "tools/course/code_image_command.h"

#include <array>
#include <cstdint>
#include <filesystem>

#include "course/course.h"
#include "platform/path_text.h"
#include "session/code_image.h"
#include "tools/cli/command_line.h"
#include "tools/course/course_text.h"

namespace varnel::tools {

int CodeImageCommand(const std::vector<std::string>& args, const FontProviderFactory& makeFonts,
                     std::ostream& err) {
  RequireOperands(Operands(args), {"FILE.arc4", "OUT.bmp"});
  // Operands throws on an option and RequireOperands on any count but two, so here args holds
  // exactly the two paths and can be indexed directly.
  const std::filesystem::path coursePath = platform::PathFromUtf8(args[0]);
  const std::filesystem::path out = platform::PathFromUtf8(args[1]);
  // Only the long layout carries the extra block whose values the image shows.
  if (!course::IsArc4Path(coursePath)) {
    err << "varnel-course: code-image: " << platform::Utf8Of(coursePath)
        << ": not an .arc4 course; only .arc4 courses carry the values of a code image\n";
    return 1;
  }
  const course::Course course(coursePath);
  if (course.LastLoadResult != course::LoadResult::Ok || !course.ExtraBlock) {
    err << "varnel-course: code-image: " << platform::Utf8Of(coursePath) << ": "
        << (course.LastLoadResult != course::LoadResult::Ok ? UnreadableReason(course)
                                                            : "no extra block")
        << "\n";
    return 1;
  }
  const std::array<std::uint8_t, course::kValueBlockSize> block =
      course.ExtraBlock->ValueBlock.ToArray();
  // Only CodeImageError becomes a message and status 1; another exception from making the fonts or
  // drawing goes on to the caller.
  try {
    const std::unique_ptr<platform::FontProvider> fonts = makeFonts();
    session::WriteCodeImage(block, out, *fonts);
  } catch (const session::CodeImageError& e) {
    err << "varnel-course: code-image: " << platform::Utf8Of(coursePath) << ": " << e.what()
        << "\n";
    return 1;
  }
  return 0;
}

}  // namespace varnel::tools
