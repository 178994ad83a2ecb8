#include "display/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace varnel::display::json {

namespace {

bool InRange(unsigned char byte, unsigned low, unsigned high) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  // Reads 0 past the end, so a truncated sequence is rejected by the range checks.
  const auto byte = [&](std::size_t i) -> unsigned char {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's limits, tightened below for E0, ED, F0 and F4; later bytes always have the
  // full range.
  unsigned low = 0x80, high = 0xBF;
  std::size_t length = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

}  // namespace

void AppendString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      const std::size_t length = Utf8Length(utf8, at);
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
        // Only the one byte is dropped, so a well-formed character right after it is kept.
        ++at;
        continue;
      }
      out.append(utf8.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  out += '"';
}

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Room for the largest double written out in full.
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  // Reached when the requested decimals do not fit the buffer.
  if (error != std::errc()) {
    out += "null";
    return;
  }
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  // Only zeros after a point may go: 1.20 becomes 1.2, while 100 stays.
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // Rounding and trimming can turn a small negative value into this.
  if (text == "-0") text = "0";
  out += text;
}

void AppendInteger(std::string& out, std::int64_t value) { out += std::to_string(value); }

// Needs a non-empty string, since it looks at the last character. After {"a":1 the name b adds
// ,"b": to the text. A string value ending in a brace is not mistaken for an opening one, as its
// closing quote comes last.
void Field(std::string& out, std::string_view name) {
  if (out.back() != '{') out += ',';
  AppendString(out, name);
  out += ':';
}

}  // namespace varnel::display::json
