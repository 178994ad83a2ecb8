#include "platform/text_codec.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace varnel::platform {

namespace {

// Code points of the bytes 0x80..0xFF. 0x98 is undefined in the code page and
// maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Lower-case letters of the upper half that are not in the contiguous а-я run,
// each with its capital.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 15> kUpperHalfCapitals = {{
    {0xB8, 0xA8},  // ё Ё
    {0x90, 0x80},  // ђ Ђ
    {0x83, 0x81},  // ѓ Ѓ
    {0xBA, 0xAA},  // є Є
    {0xBE, 0xBD},  // ѕ Ѕ
    {0xB3, 0xB2},  // і І
    {0xBF, 0xAF},  // ї Ї
    {0xBC, 0xA3},  // ј Ј
    {0x9A, 0x8A},  // љ Љ
    {0x9C, 0x8C},  // њ Њ
    {0x9E, 0x8E},  // ћ Ћ
    {0x9D, 0x8D},  // ќ Ќ
    {0xA2, 0xA1},  // ў Ў
    {0x9F, 0x8F},  // џ Џ
    {0xB4, 0xA5},  // ґ Ґ
}};

constexpr std::array<std::uint8_t, 256> MakeUpperTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 0x20);
  for (std::size_t c = 0xE0; c <= 0xFF; ++c) table[c] = static_cast<std::uint8_t>(c - 0x20);
  for (const auto& [lower, upper] : kUpperHalfCapitals) table[lower] = upper;
  return table;
}
constexpr std::array<std::uint8_t, 256> kUpperTable = MakeUpperTable();

// The upper half sorted by code point, for the way back.
struct ReverseEntry {
  char16_t codePoint;
  std::uint8_t byte;
};
using ReverseTable = std::array<ReverseEntry, 128>;

const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
      t[i] = {kHighHalf[i], static_cast<std::uint8_t>(0x80 + i)};
    }
    std::sort(t.begin(), t.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
      return a.codePoint < b.codePoint;
    });
    return t;
  }();
  return table;
}

// The byte for a code point, or -1 when the code page lacks it.
int Cp1251ByteOf(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  if (codePoint > 0xFFFF) return -1;
  const ReverseTable& table = Reverse();
  const auto it = std::lower_bound(
      table.begin(), table.end(), codePoint,
      [](const ReverseEntry& e, char32_t cp) { return static_cast<char32_t>(e.codePoint) < cp; });
  if (it == table.end() || static_cast<char32_t>(it->codePoint) != codePoint) return -1;
  return it->byte;
}

char32_t CodePointOf(char byte) {
  const auto b = static_cast<std::uint8_t>(byte);
  return b < 0x80 ? char32_t{b} : char32_t{kHighHalf[b - 0x80u]};
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed; at least 1 even when invalid
  bool valid;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. An
// invalid sequence consumes its longest valid-looking prefix (at least one
// byte), so that one bad character costs one replacement.
Decoded DecodeUtf8(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = at(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length;
  char32_t codePoint;
  std::uint8_t low = 0x80;   // bounds of the second byte rule out overlongs,
  std::uint8_t high = 0xBF;  // surrogates and values above U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) return {kReplacementCharacter, i, false};
    const std::uint8_t b = at(pos + i);
    const std::uint8_t lo = i == 1 ? low : std::uint8_t{0x80};
    const std::uint8_t hi = i == 1 ? high : std::uint8_t{0xBF};
    if (b < lo || b > hi) return {kReplacementCharacter, i, false};
    codePoint = (codePoint << 6) | (b & 0x3Fu);
  }
  return {codePoint, length, true};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks UTF-16 by code point; an unpaired surrogate comes out as `unpaired`.
template <typename Visit>
void ForEachUtf16CodePoint(std::u16string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      visit(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00), true);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      visit(kReplacementCharacter, false);
    } else {
      visit(char32_t{u}, true);
    }
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (const char c : cp1251) AppendUtf8(out, CodePointOf(c));
  return out;
}

namespace {

// One conversion for both forms: without a replacement the first character
// the code page cannot hold (or an invalid sequence) refuses the whole text.
std::optional<std::string> ConvertUtf8ToCp1251(std::string_view utf8,
                                               std::optional<char> replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8, pos);
    const int byte = d.valid ? Cp1251ByteOf(d.codePoint) : -1;
    if (byte < 0 && !replacement) return std::nullopt;
    out.push_back(byte < 0 ? *replacement : static_cast<char>(byte));
    pos += d.length;
  }
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
  return ConvertUtf8ToCp1251(utf8, std::nullopt);
}

std::string Utf8ToCp1251Lossy(std::string_view utf8, char replacement) {
  return *ConvertUtf8ToCp1251(utf8, replacement);
}

std::u16string Cp1251ToUtf16(std::string_view cp1251) {
  std::u16string out;
  out.reserve(cp1251.size());
  // Every code point of the code page lies in the BMP: one unit per byte.
  for (const char c : cp1251) out.push_back(static_cast<char16_t>(CodePointOf(c)));
  return out;
}

std::string Utf16ToCp1251Lossy(std::u16string_view utf16, char replacement) {
  std::string out;
  out.reserve(utf16.size());
  ForEachUtf16CodePoint(utf16, [&](char32_t cp, bool paired) {
    const int byte = paired ? Cp1251ByteOf(cp) : -1;
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  ForEachUtf16CodePoint(utf16, [&](char32_t cp, bool) { AppendUtf8(out, cp); });
  return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8, pos);
    if (!d.valid) return std::nullopt;
    if (d.codePoint < 0x10000) {
      out.push_back(static_cast<char16_t>(d.codePoint));
    } else {
      const char32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    pos += d.length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = DecodeUtf8(text, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

std::string AnsiUpperCase(std::string_view cp1251) {
  std::string out(cp1251);
  for (char& c : out) c = static_cast<char>(kUpperTable[static_cast<std::uint8_t>(c)]);
  return out;
}

}  // namespace varnel::platform
