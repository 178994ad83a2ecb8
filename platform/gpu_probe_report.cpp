/*
 * Turns a GpuProbeReport into lines of text and back, and stamps files by size and change time.
 * FormatProbeReport writes the facts in a fixed order; ParseProbeReport cuts the text into lines,
 * checks each one and hands its name and value to TakeLine, which fills the report and marks in
 * Seen what has been said. Both directions go through kTexts, so a text fact added there is
 * written and read alike. The parser takes the facts in whatever order they come, and one bad line
 * costs the whole report.
 */
#include "platform/gpu_probe_report.h"

#include <bitset>
#include <charconv>
#include <chrono>
#include <system_error>

namespace varnel::platform {

namespace {

constexpr std::string_view kFirstLine = "varnel-gl-probe 1";
constexpr std::string_view kLastLine = "end";
// Far above any real report: a driver loads a handful of libraries.
constexpr std::size_t kMaxLines = 512;
// In bytes, the name included and the line break not; a line of exactly 4096 still passes.
constexpr std::size_t kMaxLine = 4096;

// Without the cast, a platform with signed char would see the bytes of non-ASCII UTF-8 text as
// negative, and so as control characters.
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
  // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
  // is refused, as is a number too large for the type.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "SIZE MODIFIED PATH".
std::optional<GlLibrary> LibraryOf(std::string_view value) {
  // Only the first two blanks divide the value, so a path may hold blanks: "10 -5 /lib/a b.so"
  // gives size 10, time -5 and the path "/lib/a b.so".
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

// The facts that are a text said once at most, in the order they are
// written; "context" is said once too, "node" and "library" repeat.
using TextField = std::string& (*)(GpuProbeReport&);
// Each accessor returns a writable reference, which lets one entry serve both the writer and the
// parser.
constexpr struct {
  std::string_view name;
  TextField field;
} kTexts[] = {
    {"renderer", [](GpuProbeReport& r) -> std::string& { return r.probe.renderer; }},
    {"vendor", [](GpuProbeReport& r) -> std::string& { return r.vendor; }},
    {"version", [](GpuProbeReport& r) -> std::string& { return r.version; }},
    {"failure", [](GpuProbeReport& r) -> std::string& { return r.probe.failure; }},
    {"display", [](GpuProbeReport& r) -> std::string& { return r.display; }},
};

// The bits of `texts` follow the order of kTexts.
struct Seen {
  bool context = false;
  std::bitset<std::size(kTexts)> texts;
};

bool TakeLine(std::string_view name, std::string_view value, GpuProbeReport& report, Seen& seen) {
  if (name == "context") {
    if (seen.context || (value != "made" && value != "none")) return false;
    seen.context = true;
    report.probe.contextMade = value == "made";
    return true;
  }
  if (name == "node") {
    if (value.empty()) return false;
    report.renderNodes.emplace_back(value);
    return true;
  }
  if (name == "library") {
    auto library = LibraryOf(value);
    if (!library) return false;
    report.libraries.push_back(std::move(*library));
    return true;
  }
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    if (name != kTexts[i].name) continue;
    if (seen.texts[i]) return false;
    seen.texts[i] = true;
    kTexts[i].field(report) = value;
    return true;
  }
  return false;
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
  line("context", report.probe.contextMade ? "made" : "none");
  // The accessors take a report that is not const, so the texts are read through a copy.
  GpuProbeReport texts = report;
  for (const auto& fact : kTexts) {
    // An empty text gets no line; the parser leaves it empty in turn.
    if (!fact.field(texts).empty()) line(fact.name, fact.field(texts));
  }
  for (const std::string& node : report.renderNodes) line("node", node);
  for (const GlLibrary& library : report.libraries) {
    // A path with its control characters blanked would name another file, so it is not written
    // cleaned as the other values are.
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
    // The count takes in the first line and "end", which leaves room for 510 facts.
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
    // Later blanks stay in the value. A blank with nothing after it gives an empty value, which
    // the texts accept and "node" refuses.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    if (!TakeLine(line.substr(0, blank), line.substr(blank + 1), report, seen)) return std::nullopt;
  }
  // `contextMade` alone cannot tell "none" from a context line that never came, hence
  // `seen.context`.
  if (!ended || !seen.context) return std::nullopt;
  // Checked only after the loop, because the renderer may come before or after the context line.
  if (report.probe.contextMade && report.probe.renderer.empty()) return std::nullopt;
  return report;
}

}  // namespace varnel::platform
