#pragma once
// Small helpers for the course tests: a private temporary folder, whole-file
// reads and writes, and a byte builder that lays out course files with literal
// offsets, independently of the codec's own table.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/little_endian.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Appends little-endian fields to a byte vector and patches them in place.
class ByteBuilder {
 public:
  Bytes bytes;

  std::size_t Zeros(std::size_t n) {
    const std::size_t at = bytes.size();
    bytes.resize(at + n, 0);
    return at;
  }
  void U8(std::size_t at, std::uint8_t v) { bytes.at(at) = v; }
  void U16(std::size_t at, std::uint16_t v) { base::little_endian::PutU16(bytes, at, v); }
  void I32(std::size_t at, std::int32_t v) { base::little_endian::PutI32(bytes, at, v); }
  void F64(std::size_t at, double v) { base::little_endian::PutF64(bytes, at, v); }
  // A short string with an explicit length byte (which may exceed the text).
  void Short(std::size_t at, std::string_view text, std::uint8_t lengthByte) {
    bytes.at(at) = lengthByte;
    std::memcpy(bytes.data() + at + 1, text.data(), text.size());
  }
  void Short(std::size_t at, std::string_view text) {
    Short(at, text, static_cast<std::uint8_t>(text.size()));
  }
  void AppendI32(std::int32_t v) { I32(Zeros(4), v); }
  void AppendUtf16(std::u16string_view text) {
    for (char16_t c : text) U16(Zeros(2), static_cast<std::uint16_t>(c));
  }
  void AppendText(std::u16string_view text) {
    AppendI32(static_cast<std::int32_t>(text.size()));
    AppendUtf16(text);
  }

  // A .dat4/.tk6 header (109 bytes) or an .arc4 header (117 bytes).
  void Header(std::uint16_t count, std::string_view title, std::uint16_t mark = 555) {
    const std::size_t at = Zeros(109);
    I32(at + 0, 109);
    U16(at + 4, count);
    U16(at + 6, mark);
    Short(at + 8, title);
  }
  void Arc4Header(std::uint16_t count, std::string_view title, double yearShift,
                  std::uint16_t mark = 555) {
    const std::size_t at = Zeros(117);
    I32(at + 0, 117);
    U16(at + 4, count);
    U16(at + 6, mark);
    F64(at + 8, yearShift);
    Short(at + 16, title);
  }
  // A 725-byte record; returns its offset so a test can patch further fields.
  std::size_t Record(std::string_view name, std::int32_t sessionCount, std::int32_t textCount = 3) {
    const std::size_t at = Zeros(725);
    Short(at + 570, name);
    U8(at + 720, 1);
    I32(at + 716, sessionCount);
    I32(at + 721, textCount);
    return at;
  }
};

inline std::int32_t GetI32(const Bytes& b, std::size_t at) {
  return base::little_endian::GetI32(b, at);
}
inline std::uint16_t GetU16(const Bytes& b, std::size_t at) {
  return base::little_endian::GetU16(b, at);
}

// The spiritual-therapy entry's name in Windows-1251, lower case.
inline const std::string kSpiritualLower =
    "\xE1\xEB\xEE\xEA \xE4\xF3\xF5\xEE\xE2\xED\xEE\xE9 \xF2\xE5\xF0\xE0\xEF\xE8\xE8";

}  // namespace varnel::tests