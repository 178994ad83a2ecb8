/*
 * Lists GPU device files by scanning folders and checking access rights, without opening any
 * device. Names that match a prefix plus digits and pass the access check become lines; DRM names
 * are first joined with what sysfs tells about them. Errors along the way shorten the list or
 * leave a "?", and are not reported.
 */
#include "backends/posix/render_nodes.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace varnel::posix {

namespace fs = std::filesystem;

namespace {

bool DigitsAfter(std::string_view name, std::string_view prefix) {
  // A bare prefix is refused here because all_of is true for an empty range; "nvidiactl" fails on
  // its letters below.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool UserMayOpen(const fs::path& node) { return ::access(node.c_str(), R_OK | W_OK) == 0; }

// The first word of a small sysfs file ("0x8086"); "?" when unreadable.
std::string Word(const fs::path& file) {
  const platform::WholeFile read = platform::ReadWholeFile(file, 1 << 16);
  std::string_view text = read.bytes;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  // Without a separator find_first_of gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find_first_of(" \t\r\n"));
  return text.empty() ? "?" : std::string(text);
}

std::string Driver(const fs::path& device) {
  std::error_code error;
  const fs::path driver = fs::read_symlink(device / "driver", error);
  return error || driver.filename().empty() ? "?" : driver.filename().string();
}

// The names in `folder` that are a prefix followed by digits.
std::vector<std::string> Numbered(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that is missing or unreadable sets `error` and yields no names; an error midway keeps
  // those found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (DigitsAfter(name, prefix) && UserMayOpen(it->path())) names.push_back(name);
  }
  return names;
}

}  // namespace

std::vector<std::string> RenderNodes(const fs::path& devices, const fs::path& drm) {
  std::vector<std::string> nodes;
  for (const std::string& name : Numbered(devices / "dri", "renderD")) {
    const fs::path device = drm / name / "device";
    nodes.push_back(name + " " + Word(device / "vendor") + " " + Word(device / "device") + " " +
                    Driver(device));
  }
  // NVIDIA's driver renders through these even where it offers no DRM node.
  for (const std::string& name : Numbered(devices, "nvidia")) nodes.push_back(name);
  // The order is by characters, not by number: "nvidia10" comes before "nvidia2".
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace varnel::posix
