#include "platform/ini_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <system_error>

#include "platform/case_path.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text_codec.h"

namespace varnel::platform {

namespace {

namespace fs = std::filesystem;

// Far above any real ini file: a larger one is not read.
constexpr std::uint64_t kMaxIniBytes = std::uint64_t{16} << 20;

// Text as read from disk, "" for a missing file; nullopt when the file exists
// but cannot be read (or is no regular file, or is too large), and why in
// `failure`.
std::optional<std::string> ReadFileText(const fs::path& path, std::string* failure = nullptr) {
  WholeFile file = ReadWholeFile(path, kMaxIniBytes);
  if (file) return std::move(file.bytes);
  if (file.outcome == WholeFile::Outcome::Missing) return std::string();
  if (failure) *failure = std::move(file.failure);
  return std::nullopt;
}

constexpr std::string_view kBlanks = " \t";

// One pair of matching quotes around a value is dropped, so that a value can
// keep leading or trailing blanks.
std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

enum class LineKind { kBlank, kComment, kSection, kPair, kOther };

struct Line {
  LineKind kind = LineKind::kOther;
  std::size_t begin = 0;       // first byte of the line
  std::size_t end = 0;         // end of its content, before "\n" or "\r\n"
  std::size_t next = 0;        // first byte of the next line
  std::string_view name;       // section name or key, trimmed
  std::string_view value;      // value, trimmed
  std::size_t valueBegin = 0;  // where the value's blanks end after "="
};

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Offsets stay offsets into the whole text, so a byte-order mark that starts
// the file is passed over here and kept by every write.
std::vector<Line> ParseLines(std::string_view text) {
  std::vector<Line> lines;
  const std::size_t start = text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  for (std::size_t pos = start; pos < text.size();) {
    Line line;
    line.begin = pos;
    const std::size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      line.end = line.next = text.size();
    } else {
      line.next = newline + 1;
      line.end = newline > pos && text[newline - 1] == '\r' ? newline - 1 : newline;
    }
    pos = line.next;

    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty()) {
      line.kind = LineKind::kBlank;
    } else if (trimmed.front() == ';') {
      line.kind = LineKind::kComment;
    } else if (trimmed.front() == '[') {
      line.kind = LineKind::kSection;
      const std::string_view inner = trimmed.substr(1);
      line.name = Trim(inner.substr(0, inner.find(']')));
    } else if (const auto eq = content.find('='); eq != std::string_view::npos) {
      line.kind = LineKind::kPair;
      line.name = Trim(content.substr(0, eq));
      const std::string_view afterEq = content.substr(eq + 1);
      const auto valueStart = afterEq.find_first_not_of(kBlanks);
      line.valueBegin = line.begin + eq + 1 +
                        (valueStart == std::string_view::npos ? afterEq.size() : valueStart);
      line.value = Unquote(Trim(afterEq));
    }
    lines.push_back(line);
  }
  return lines;
}

struct SectionRange {
  std::size_t header;  // index of the "[section]" line
  std::size_t end;     // index one past its last line
};

// The first section of that name; the first wins, as lookups expect.
std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::kSection || !NamesEqualIgnoringCase(lines[i].name, section)) {
      continue;
    }
    std::size_t end = i + 1;
    while (end < lines.size() && lines[end].kind != LineKind::kSection) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionRange& range,
                                   std::string_view key) {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    if (lines[i].kind == LineKind::kPair && NamesEqualIgnoringCase(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> Lookup(const fs::path& path, std::string_view section,
                                  std::string_view key) {
  const std::optional<std::string> text = ReadFileText(path);
  if (!text) return std::nullopt;
  const std::vector<Line> lines = ParseLines(*text);
  const auto range = FindSection(lines, section);
  if (!range) return std::nullopt;
  const auto index = FindKey(lines, *range, key);
  if (!index) return std::nullopt;
  return std::string(lines[*index].value);
}

// Decimal with an optional sign, or hexadecimal after "0x"; the whole text
// must be the number.
std::optional<long long> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would take a second sign; only digits may follow.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;

  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<long long>::min()
                                 : -static_cast<long long>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<long long>(magnitude);
}

// The line ending the file already uses; "\n" for a file that has none yet.
std::string_view LineEndingOf(std::string_view text) {
  const auto newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
}

std::string Describe(const fs::path& path) { return "ini file \"" + Utf8Of(path) + "\""; }

}  // namespace

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::optional<std::string> value = Lookup(m_path, section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key,
                               long long defaultValue) const {
  const std::optional<std::string> value = Lookup(m_path, section, key);
  if (!value) return defaultValue;
  return ParseInteger(*value).value_or(defaultValue);
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  const std::optional<std::string> text = ReadFileText(m_path);
  if (!text) return values;
  const std::vector<Line> lines = ParseLines(*text);
  const auto range = FindSection(lines, section);
  if (!range) return values;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    if (lines[i].kind != LineKind::kPair) continue;
    std::string entry(lines[i].name);
    entry += '=';
    entry += lines[i].value;
    values.push_back(std::move(entry));
  }
  return values;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Such names or values would read back as something else.
  const auto breaksLine = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  if (breaksLine(section) || breaksLine(key) || breaksLine(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      Trim(key).empty() || Trim(key).front() == ';' || Trim(key).front() == '[') {
    throw IniError("cannot store the key \"" + std::string(key) + "\" in " + Describe(m_path));
  }

  std::string failure;
  std::optional<std::string> read = ReadFileText(m_path, &failure);
  if (!read) throw IniError("cannot read " + Describe(m_path) + ": it " + failure);
  std::string text = std::move(*read);
  const std::string eol(LineEndingOf(text));
  const std::vector<Line> lines = ParseLines(text);

  std::string pair(key);
  pair += '=';
  pair += value;

  if (const auto range = FindSection(lines, section)) {
    if (const auto index = FindKey(lines, *range, key)) {
      const Line& line = lines[*index];
      text.replace(line.valueBegin, line.end - line.valueBegin, value);
    } else {
      // After the section's last line that is not blank, so that blank lines
      // separating it from the next section stay where they are.
      std::size_t last = range->header;
      for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (lines[i].kind != LineKind::kBlank) last = i;
      }
      const Line& after = lines[last];
      std::string insert = after.end == after.next ? eol : std::string();
      insert += pair;
      insert += eol;
      text.insert(after.next, insert);
    }
  } else {
    if (!text.empty() && text != kUtf8ByteOrderMark && text.back() != '\n') text += eol;
    text += '[';
    text += section;
    text += ']';
    text += eol;
    text += pair;
    text += eol;
  }

  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!ReplaceFileAtomically(m_path, bytes)) throw IniError("cannot write " + Describe(m_path));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

std::string DecodeIniText(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}

}  // namespace varnel::platform
