#pragma once
// What a trial OpenGL context showed, in the text the probe helper hands it
// over in and the program keeps it in between sessions: one fact a line,
// "NAME VALUE", between a first line naming the format and a last line
// "end", so that output cut short or of another program is never taken for
// an answer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/present_choice.h"

namespace varnel::platform {

// Enough of a file to see that it was replaced: a package upgrade changes
// either.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file (links followed) as it is now; nullopt when it
// cannot be read.
std::optional<FileStamp> StampOfFile(const std::filesystem::path& path);

struct GlLibrary {
  std::string path;  // absolute
  FileStamp stamp;
  bool operator==(const GlLibrary&) const = default;
};

struct GpuProbeReport {
  GpuProbe probe;
  std::string vendor;   // GL_VENDOR, when a context was made
  std::string version;  // GL_VERSION, likewise
  // The GL libraries and driver the context loaded: when one of them
  // changes, so may the answer.
  std::vector<GlLibrary> libraries;
  // Where the answer was found: the display ("x11 :0") and the GPU render
  // nodes the kernel offered. Only in the kept answer; the helper knows
  // neither.
  std::string display;
  std::vector<std::string> renderNodes;
  bool operator==(const GpuProbeReport&) const = default;
};

// The text form. Line breaks and other control characters inside a value
// become blanks; a library whose path holds one is left out.
std::string FormatProbeReport(const GpuProbeReport& report);

// nullopt for anything but a whole report: another first line, no "end",
// an unknown or repeated fact, a number or a path that does not read, a
// context made without a renderer.
std::optional<GpuProbeReport> ParseProbeReport(std::string_view text);

}  // namespace varnel::platform
