/*
 * Draws one figure frame without a window and saves it as a PNG. FrameCommand parses the
 * arguments, loads the code image if one is named, has RenderFrame draw into a software rasteriser
 * and writes the result. ParseFrameArguments checks the ranges that RenderFrame relies on, so
 * options from elsewhere must keep to them too. The output file comes last, after every check that
 * can refuse the command.
 */
#include "tools/course/frame_command.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/frame_size.h"
#include "display/figure_frame.h"
#include "display/figures.h"
#include "display/palette.h"
#include "platform/path_text.h"
#include "renderer/bmp_texture.h"
#include "renderer/software_rasteriser.h"
#include "tools/cli/command_line.h"
#include "tools/png/png_file.h"

namespace varnel::tools {

namespace {

constexpr int kFirstFigure = 1;
constexpr int kLastFigure = 14;
constexpr int kPhaseNumber = 1;
constexpr std::uint32_t kFrameBlack = 0xFF000000;

// The whole text must be the number: "12x" stops before the end and is refused, as are a leading
// space or plus sign and a value too large for an int. "-5" is accepted here and left to the range
// check.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The pointer to member lets one loop check and store each whole-number option. Both bounds are
// inclusive.
struct IntOption {
  const char* name;
  int FrameOptions::*field;
  int low;
  int high;
  const char* range;  // said in the message when the value lies outside
};

// The range texts are written by hand and must follow the bounds beside them. --size accepts every
// int, so its range check cannot fail and its empty text is not shown.
constexpr std::array<IntOption, 3> kIntOptions{{
    {"--figure", &FrameOptions::figure, kFirstFigure, kLastFigure, "1..14"},
    {"--size", &FrameOptions::size, INT_MIN, INT_MAX, ""},
    {"--colour", &FrameOptions::colour, 0, static_cast<int>(display::kPaletteSize) - 1, "0..1279"},
}};

}  // namespace

// Arguments are taken in pairs of name and value, and the first fault found is returned. With
// "--figure 3 --size", the pair at 0 is stored, then index 2 has no partner and the answer is
// "--size needs a value".
std::variant<FrameOptions, std::string> ParseFrameArguments(const std::vector<std::string>& args) {
  FrameOptions options;
  std::array<bool, kIntOptions.size()> seen{};
  bool seenOut = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (name.rfind("--", 0) != 0) return "unexpected argument \"" + name + "\"";
    if (i + 1 >= args.size()) return name + " needs a value";
    const std::string& value = args[i + 1];

    bool known = false;
    for (std::size_t k = 0; k < kIntOptions.size(); ++k) {
      const IntOption& o = kIntOptions[k];
      if (name != o.name) continue;
      known = true;
      if (seen[k]) return name + " given twice";
      seen[k] = true;
      const std::optional<int> n = ParseInt(value);
      if (!n) return name + " takes a whole number, not \"" + value + "\"";
      if (*n < o.low || *n > o.high) {
        return name + " " + value + " is outside " + o.range;
      }
      options.*o.field = *n;
    }
    if (known) continue;

    if (name == "--code-image" || name == "--out") {
      const bool isOut = name == "--out";
      // The optional code image records by itself that it was given; the plain output path needs a
      // flag of its own.
      if (isOut ? seenOut : options.codeImage.has_value()) return name + " given twice";
      if (value.empty()) return name + " needs a file name";
      if (isOut) {
        options.out = platform::PathFromUtf8(value);
        seenOut = true;
      } else {
        options.codeImage = platform::PathFromUtf8(value);
      }
      continue;
    }
    return "unknown option \"" + name + "\"";
  }
  // Missing options are reported one at a time, in the table's order, with --out last.
  for (std::size_t k = 0; k < kIntOptions.size(); ++k) {
    if (!seen[k]) return std::string(kIntOptions[k].name) + " is missing";
  }
  if (!seenOut) return "--out is missing";
  return options;
}

base::Bitmap RenderFrame(const FrameOptions& options, const base::Bitmap* codeImage) {
  display::Palette palette;
  display::FillPalette(palette);
  // A valid palette index, 0 to 1279, fits in 16 bits without loss. All three phases get the same
  // colour.
  const std::uint16_t colour = static_cast<std::uint16_t>(options.colour);
  const std::array<std::uint16_t, 3> phaseColours{colour, colour, colour};
  // A figure frame is drawn only while the session runs, in the colour of
  // the phase selected before it.
  display::ColourState state;
  state.SelectColour(kPhaseNumber, true, phaseColours, palette);

  renderer::SoftwareRasteriser rasteriser(base::kFrameWidth, base::kFrameHeight);
  display::RasteriserFigureTarget target(rasteriser);
  display::FigureStores stores;
  display::PrepareFigureFrame(stores, options.figure, options.size, state.Colour(), target);
  // Clearing must come before both draws or it would wipe them out, and the code image before the
  // figure so that the figure lies on top.
  rasteriser.Clear(kFrameBlack);
  if (codeImage) {
    rasteriser.DrawSprite(*codeImage, {0, 0, base::kFrameWidth, base::kFrameHeight}, {0, 0});
  }
  const display::FrameColours colours{state, palette, phaseColours, kPhaseNumber,
                                      [] { return true; }};
  display::DrawFigureFrame(stores, options.figure, options.size, colours, target);
  return rasteriser.BackBuffer();
}

int FrameCommand(const std::vector<std::string>& args, std::ostream& err) {
  const auto parsed = ParseFrameArguments(args);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    throw ArgumentError(*message);
  }
  const FrameOptions& options = std::get<FrameOptions>(parsed);

  // The display draws no code image when its file cannot be read; here the
  // user named the file, so saying so is more useful than a bare frame.
  std::optional<base::Bitmap> codeImage;
  if (options.codeImage) {
    std::error_code ec;
    // With the error code, a failing file query counts as "not a file" and gives this message
    // instead of an exception.
    if (!std::filesystem::is_regular_file(*options.codeImage, ec)) {
      err << "varnel-course: frame: code image " << platform::Utf8Of(*options.codeImage)
          << " does not exist or is not a file; nothing written\n";
      return 1;
    }
    codeImage = renderer::LoadTextureFromBmpFile(*options.codeImage, renderer::kCodeImageColourKey);
    if (!codeImage) {
      err << "varnel-course: frame: code image " << platform::Utf8Of(*options.codeImage)
          << " cannot be read as an uncompressed 24- or 32-bit bitmap; nothing written\n";
      return 1;
    }
  }

  // The frame is complete before the output is touched. A null pointer stands for no code image.
  const base::Bitmap frame = RenderFrame(options, codeImage ? &*codeImage : nullptr);
  std::string error;
  if (!WritePngFile(options.out, frame, error)) {
    err << "varnel-course: frame: " << platform::Utf8Of(options.out) << ": " << error
        << "; nothing written\n";
    return 1;
  }
  return 0;
}

}  // namespace varnel::tools
