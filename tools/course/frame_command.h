#pragma once
// varnel-course frame: one figure frame of the session display, drawn as the
// display draws it and saved as a PNG file, so that a figure can be looked at
// without the flicker and checked pixel by pixel.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "base/bitmap.h"

namespace varnel::tools {

struct FrameOptions {
  int figure = 0;  // 1..14
  int size = 0;    // any int; the display uses 0..300
  int colour = 0;  // palette index 0..1279
  std::optional<std::filesystem::path> codeImage;
  std::filesystem::path out;
};

// The options of the command's arguments (those after "frame"), or a message
// saying what is wrong with them.
std::variant<FrameOptions, std::string> ParseFrameArguments(const std::vector<std::string>& args);

// The frame as the display presents it: cleared to opaque black, the code
// image (if any) unscaled at the top-left corner, then the figure at the size
// in the palette colour as the colour of phase 1. The options must be valid.
base::Bitmap RenderFrame(const FrameOptions& options, const base::Bitmap* codeImage);

// The whole command: 0 on success, 1 when the code image cannot be read or
// the file cannot be written; messages go to err. Bad arguments throw an
// ArgumentError (tools/cli) saying what is wrong.
int FrameCommand(const std::vector<std::string>& args, std::ostream& err);

}  // namespace varnel::tools
