#pragma once
// Little-endian fields in byte buffers, as the course files, bitmap files and
// the resource library store them whatever the host's byte order.
//
// Spelt out byte by byte, which compilers turn into one load or store on a
// little-endian host. The pointer forms trust the caller that the bytes are
// there (the formats check their lengths once, up front); the forms that take
// a span and an offset check it themselves and throw std::out_of_range.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace varnel::base::little_endian {

constexpr std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
constexpr std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
constexpr std::uint64_t GetU64(const std::uint8_t* p) {
  return GetU32(p) | std::uint64_t{GetU32(p + 4)} << 32;
}
// Two's complement, as the formats store signed fields.
constexpr std::int16_t GetI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(GetU16(p));
}
constexpr std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(GetU32(p));
}
constexpr std::int64_t GetI64(const std::uint8_t* p) {
  return static_cast<std::int64_t>(GetU64(p));
}
// Through the bits, so that NaN payloads and -0.0 are carried exactly.
constexpr double GetF64(const std::uint8_t* p) { return std::bit_cast<double>(GetU64(p)); }

constexpr void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
constexpr void PutU64(std::uint8_t* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
constexpr void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
constexpr void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
constexpr void PutI64(std::uint8_t* p, std::int64_t v) { PutU64(p, static_cast<std::uint64_t>(v)); }
constexpr void PutF64(std::uint8_t* p, double v) { PutU64(p, std::bit_cast<std::uint64_t>(v)); }

namespace detail {
// The `size` bytes at `at`, after checking that the buffer holds them.
template <typename Byte>
constexpr Byte* Field(std::span<Byte> bytes, std::size_t at, std::size_t size) {
  if (at > bytes.size() || bytes.size() - at < size) {
    throw std::out_of_range("little-endian field past the end of its buffer");
  }
  return bytes.data() + at;
}
}  // namespace detail

constexpr std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t at) {
  return GetU16(detail::Field(b, at, 2));
}
constexpr std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
  return GetU32(detail::Field(b, at, 4));
}
constexpr std::uint64_t GetU64(std::span<const std::uint8_t> b, std::size_t at) {
  return GetU64(detail::Field(b, at, 8));
}
constexpr std::int16_t GetI16(std::span<const std::uint8_t> b, std::size_t at) {
  return GetI16(detail::Field(b, at, 2));
}
constexpr std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t at) {
  return GetI32(detail::Field(b, at, 4));
}
constexpr std::int64_t GetI64(std::span<const std::uint8_t> b, std::size_t at) {
  return GetI64(detail::Field(b, at, 8));
}
constexpr double GetF64(std::span<const std::uint8_t> b, std::size_t at) {
  return GetF64(detail::Field(b, at, 8));
}

constexpr void PutU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  PutU16(detail::Field(b, at, 2), v);
}
constexpr void PutU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  PutU32(detail::Field(b, at, 4), v);
}
constexpr void PutU64(std::span<std::uint8_t> b, std::size_t at, std::uint64_t v) {
  PutU64(detail::Field(b, at, 8), v);
}
constexpr void PutI16(std::span<std::uint8_t> b, std::size_t at, std::int16_t v) {
  PutI16(detail::Field(b, at, 2), v);
}
constexpr void PutI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v) {
  PutI32(detail::Field(b, at, 4), v);
}
constexpr void PutI64(std::span<std::uint8_t> b, std::size_t at, std::int64_t v) {
  PutI64(detail::Field(b, at, 8), v);
}
constexpr void PutF64(std::span<std::uint8_t> b, std::size_t at, double v) {
  PutF64(detail::Field(b, at, 8), v);
}

}  // namespace varnel::base::little_endian
