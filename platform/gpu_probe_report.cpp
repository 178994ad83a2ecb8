#include "platform/gpu_probe_report.h"

#include <charconv>
#include <chrono>
#include <system_error>

namespace varnel::platform {

namespace {

constexpr std::string_view kFirstLine = "varnel-gl-probe 1";
constexpr std::string_view kLastLine = "end";
// Far above any real report: a driver loads a handful of libraries.
constexpr std::size_t kMaxLines = 512;
constexpr std::size_t kMaxLine = 4096;

bool IsControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }

std::string Clean(std::string_view value) {
  std::string clean(value);
  for (char& c : clean) {
    if (IsControl(c)) c = ' ';
  }
  return clean;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "SIZE MODIFIED PATH".
std::optional<GlLibrary> LibraryOf(std::string_view value) {
  const std::size_t first = value.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto size = NumberOf<std::uint64_t>(value.substr(0, first));
  const auto modified = NumberOf<std::int64_t>(value.substr(first + 1, second - first - 1));
  const std::string_view path = value.substr(second + 1);
  if (!size || !modified || !path.starts_with('/')) return std::nullopt;
  return GlLibrary{std::string(path), {*size, *modified}};
}

// The facts said once at most; "library" and "node" repeat.
struct Seen {
  bool context = false, renderer = false, vendor = false, version = false, failure = false,
       display = false;
};

bool Once(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

bool TakeLine(std::string_view name, std::string_view value, GpuProbeReport& report, Seen& seen) {
  if (name == "context") {
    if (!Once(seen.context) || (value != "made" && value != "none")) return false;
    report.probe.contextMade = value == "made";
  } else if (name == "renderer") {
    if (!Once(seen.renderer)) return false;
    report.probe.renderer = value;
  } else if (name == "vendor") {
    if (!Once(seen.vendor)) return false;
    report.vendor = value;
  } else if (name == "version") {
    if (!Once(seen.version)) return false;
    report.version = value;
  } else if (name == "failure") {
    if (!Once(seen.failure)) return false;
    report.probe.failure = value;
  } else if (name == "display") {
    if (!Once(seen.display)) return false;
    report.display = value;
  } else if (name == "node") {
    if (value.empty()) return false;
    report.renderNodes.emplace_back(value);
  } else if (name == "library") {
    auto library = LibraryOf(value);
    if (!library) return false;
    report.libraries.push_back(std::move(*library));
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<FileStamp> StampOfFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  // On the system clock, so that the kept text reads as dates since 1970.
  const auto since1970 = std::chrono::file_clock::to_sys(modified).time_since_epoch();
  return FileStamp{size, std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count()};
}

std::string FormatProbeReport(const GpuProbeReport& report) {
  std::string text(kFirstLine);
  text += '\n';
  const auto line = [&text](std::string_view name, std::string_view value) {
    text += name;
    text += ' ';
    text += Clean(value);
    text += '\n';
  };
  if (!report.display.empty()) line("display", report.display);
  for (const std::string& node : report.renderNodes) line("node", node);
  line("context", report.probe.contextMade ? "made" : "none");
  if (!report.probe.renderer.empty()) line("renderer", report.probe.renderer);
  if (!report.vendor.empty()) line("vendor", report.vendor);
  if (!report.version.empty()) line("version", report.version);
  if (!report.probe.failure.empty()) line("failure", report.probe.failure);
  for (const GlLibrary& library : report.libraries) {
    if (Clean(library.path) != library.path) continue;
    line("library", std::to_string(library.stamp.size) + " " +
                        std::to_string(library.stamp.modifiedNs) + " " + library.path);
  }
  text += kLastLine;
  text += '\n';
  return text;
}

std::optional<GpuProbeReport> ParseProbeReport(std::string_view text) {
  if (!text.ends_with('\n')) return std::nullopt;
  text.remove_suffix(1);
  GpuProbeReport report;
  Seen seen;
  bool first = true;
  bool ended = false;
  std::size_t lines = 0;
  while (!text.empty() || first) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (++lines > kMaxLines || line.size() > kMaxLine || ended) return std::nullopt;
    for (const char c : line) {
      if (IsControl(c)) return std::nullopt;
    }
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    if (line == kLastLine) {
      ended = true;
      continue;
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    if (!TakeLine(line.substr(0, blank), line.substr(blank + 1), report, seen)) return std::nullopt;
  }
  if (!ended || !seen.context) return std::nullopt;
  if (report.probe.contextMade && report.probe.renderer.empty()) return std::nullopt;
  return report;
}

}  // namespace varnel::platform
