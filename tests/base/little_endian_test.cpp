/*
 * Checks the little-endian readers and writers against hand-written byte patterns, by round trips
 * of pseudo-random values, and at the bounds of a span. CodecOf turns a field type into its set of
 * functions, so one checking template can run the same steps for integers and doubles alike.
 * Results are compared as raw bits through Bits, while the bytes around a field are watched with
 * guard values. The last check runs during compilation, so a mismatch there stops the build
 * instead of failing a test.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace varnel::tests {
namespace {

namespace le = base::little_endian;
using Bytes = std::vector<std::uint8_t>;

// The four forms of one field type: over a pointer, and at an offset into a
// span.
template <typename T>
struct Codec {
  // The pointer forms take no length, so the caller must have sizeof(T) bytes at that address; the
  // span forms can check the offset themselves.
  T (*get)(const std::uint8_t*);
  void (*put)(std::uint8_t*, T);
  T (*getAt)(std::span<const std::uint8_t>, std::size_t);
  void (*putAt)(std::span<std::uint8_t>, std::size_t, T);
};

template <typename T>
constexpr Codec<T> CodecOf() {
  if constexpr (std::is_same_v<T, std::uint16_t>) {
    // Each name appears twice because it is overloaded: the type of the Codec member being
    // initialised picks the pointer or the span overload.
    return {le::GetU16, le::PutU16, le::GetU16, le::PutU16};
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return {le::GetU32, le::PutU32, le::GetU32, le::PutU32};
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return {le::GetU64, le::PutU64, le::GetU64, le::PutU64};
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    return {le::GetI16, le::PutI16, le::GetI16, le::PutI16};
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return {le::GetI32, le::PutI32, le::GetI32, le::PutI32};
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return {le::GetI64, le::PutI64, le::GetI64, le::PutI64};
  } else {
    // A type without a branch above fails to compile here instead of being taken for a double.
    static_assert(std::is_same_v<T, double>);
    return {le::GetF64, le::PutF64, le::GetF64, le::PutF64};
  }
}

// Doubles compare by their bits, so that NaN payloads and -0.0 count.
template <typename T>
std::uint64_t Bits(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<std::uint64_t>(v);
  } else {
    // Signed values are sign-extended, so an int16_t of -1 becomes 0xFFFFFFFFFFFFFFFF. Both sides
    // of a comparison widen the same way, and distinct values stay distinct.
    return static_cast<std::uint64_t>(v);
  }
}

template <typename T>
struct Case {
  T value;
  Bytes bytes;  // as the file stores it, lowest address first
};

// Each value written at an odd offset between guard bytes gives exactly its
// bytes and leaves the guards alone; read back from its bytes it gives the
// value. Both forms of each.
template <typename T>
void CheckKnownPatterns(const std::vector<Case<T>>& cases) {
  constexpr Codec<T> codec = CodecOf<T>();
  constexpr std::uint8_t kGuard = 0xA5;
  for (const Case<T>& c : cases) {
    // The bits are printed too, since NaNs with different payloads can look the same when printed
    // as values.
    SCOPED_TRACE(::testing::Message()
                 << "value " << c.value << " (bits 0x" << std::hex << Bits(c.value) << ")");
    // A pattern of the wrong length would make the copy below overwrite the rear guard or run past
    // the buffer. The assertion leaves this helper, skipping the remaining cases.
    ASSERT_EQ(c.bytes.size(), sizeof(T));
    // One guard byte goes on each side of the field: for the uint16_t 0x1234 the expected buffer
    // is A5 34 12 A5.
    Bytes expected(sizeof(T) + 2, kGuard);
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 1);

    Bytes written(sizeof(T) + 2, kGuard);
    codec.put(written.data() + 1, c.value);
    EXPECT_EQ(written, expected) << "pointer form";
    // Refilled with guards, so the span form cannot pass on bytes the pointer form left behind.
    written.assign(sizeof(T) + 2, kGuard);
    codec.putAt(written, 1, c.value);
    EXPECT_EQ(written, expected) << "span form";

    // Reads from the hand-written bytes, not from what was just written, so an error shared by
    // writer and reader cannot cancel out.
    EXPECT_EQ(Bits(codec.get(expected.data() + 1)), Bits(c.value)) << "pointer form";
    EXPECT_EQ(Bits(codec.getAt(expected, 1)), Bits(c.value)) << "span form";
  }
}

TEST(LittleEndian, UnsignedFieldsHaveTheirLowestByteFirst) {
  CheckKnownPatterns<std::uint16_t>({
      {0, {0x00, 0x00}},
      {0x1234, {0x34, 0x12}},
      {0x8000, {0x00, 0x80}},
      {0xFFFF, {0xFF, 0xFF}},
  });
  CheckKnownPatterns<std::uint32_t>({
      {1, {0x01, 0x00, 0x00, 0x00}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0x80000000, {0x00, 0x00, 0x00, 0x80}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  });
  CheckKnownPatterns<std::uint64_t>({
      {0x0123456789ABCDEF, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {0x00000000FFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {0x8000000000000000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {0xFFFFFFFFFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  });
}

TEST(LittleEndian, SignedFieldsAreTwosComplement) {
  CheckKnownPatterns<std::int16_t>({
      {-1, {0xFF, 0xFF}},
      {-2, {0xFE, 0xFF}},
      {std::numeric_limits<std::int16_t>::min(), {0x00, 0x80}},
      {std::numeric_limits<std::int16_t>::max(), {0xFF, 0x7F}},
  });
  // For example, 123456 is 0x0001E240, its two's complement is 0xFFFE1DC0, and stored lowest byte
  // first that is C0 1D FE FF.
  CheckKnownPatterns<std::int32_t>({
      {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {-123456, {0xC0, 0x1D, 0xFE, 0xFF}},
      {109, {0x6D, 0x00, 0x00, 0x00}},
      {std::numeric_limits<std::int32_t>::min(), {0x00, 0x00, 0x00, 0x80}},
      {std::numeric_limits<std::int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
  });
  CheckKnownPatterns<std::int64_t>({
      {-2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {-0x0123456789ABCDEF, {0x11, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}},
      {std::numeric_limits<std::int64_t>::min(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {std::numeric_limits<std::int64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  });
}

TEST(LittleEndian, DoublesCarryTheirExactBits) {
  // For example, -2.5 is -1.25 times 2, which encodes as 0xC004000000000000, so only the last two
  // bytes are non-zero. Comparing with == would take -0.0 for 0.0 and would fail on the NaN even
  // when its bits are right.
  CheckKnownPatterns<double>({
      {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
      {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
      {-0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {std::numeric_limits<double>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}},
      {-std::numeric_limits<double>::infinity(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF}},
      {std::bit_cast<double>(std::uint64_t{0x7FF80000DEADBEEF}),
       {0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0xF8, 0x7F}},
  });
}

// Any value survives a write and a read, in either form.
template <typename T>
void CheckRoundTrips(std::mt19937_64& random) {
  constexpr Codec<T> codec = CodecOf<T>();
  // The three spare bytes leave room for offsets 0 to 3: at offset 3 the field ends exactly at the
  // end of the buffer.
  std::array<std::uint8_t, sizeof(T) + 3> buffer{};
  for (int i = 0; i < 1000; ++i) {
    const auto bits = random();
    T value;
    if constexpr (std::is_floating_point_v<T>) {
      // Any 64-bit pattern is accepted as a double, so NaNs and infinities may turn up as well.
      value = std::bit_cast<T>(bits);
    } else {
      // Keeps the low bits of the random number, which for signed types gives negative values too.
      value = static_cast<T>(bits);
    }
    // Cycles through offsets 0 to 3, so multi-byte fields are also accessed at unaligned
    // addresses.
    const auto at = static_cast<std::size_t>(i % 4);
    codec.put(buffer.data() + at, value);
    ASSERT_EQ(Bits(codec.get(buffer.data() + at)), Bits(value)) << "pointer form, " << i;
    // Cleared so that the span read cannot succeed on the bytes of the pointer write.
    buffer.fill(0);
    codec.putAt(buffer, at, value);
    ASSERT_EQ(Bits(codec.getAt(buffer, at)), Bits(value)) << "span form, " << i;
  }
}

TEST(LittleEndian, EveryTypeRoundTrips) {
  // The fixed seed gives the same values on each run, so a failure can be repeated from the
  // reported index. The generator is passed by reference, and each type continues the sequence
  // where the previous one stopped.
  std::mt19937_64 random(11);
  CheckRoundTrips<std::uint16_t>(random);
  CheckRoundTrips<std::uint32_t>(random);
  CheckRoundTrips<std::uint64_t>(random);
  CheckRoundTrips<std::int16_t>(random);
  CheckRoundTrips<std::int32_t>(random);
  CheckRoundTrips<std::int64_t>(random);
  CheckRoundTrips<double>(random);
}

TEST(LittleEndian, SpanFormsRefuseAFieldPastTheEnd) {
  // The field is four bytes wide: at 4 it ends at 8 and fits, at 5 it would end at 9. With the
  // largest offset, at + 4 wraps round to 2, so a bounds check that adds before comparing would
  // wrongly accept it.
  const struct {
    const char* name;
    std::size_t size;
    std::size_t at;
    bool fits;
  } cases[] = {
      {"ends at the end", 8, 4, true},
      {"one byte short", 8, 5, false},
      {"starts at the end", 8, 8, false},
      {"starts past the end", 8, 9, false},
      {"the largest offset", 8, std::numeric_limits<std::size_t>::max() - 1, false},
      {"an empty buffer", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(c.size, 0x5A);
    const Bytes before = bytes;
    if (c.fits) {
      EXPECT_NO_THROW(le::GetU32(bytes, c.at));
      EXPECT_NO_THROW(le::PutU32(bytes, c.at, 0));
    } else {
      EXPECT_THROW(le::GetU32(bytes, c.at), std::out_of_range);
      EXPECT_THROW(le::PutU32(bytes, c.at, 0), std::out_of_range);
      // A refused write must not leave part of the field behind.
      EXPECT_EQ(bytes, before);
    }
  }
  // The check counts each width's own bytes.
  const Bytes six(6);
  // Two bytes at offset 4 end exactly at 6, while the eight-byte fields do not fit even at offset
  // 0.
  EXPECT_NO_THROW(le::GetU16(six, 4));
  EXPECT_THROW(le::GetU64(six, 0), std::out_of_range);
  EXPECT_THROW(le::GetF64(six, 0), std::out_of_range);
}

// Usable where constants are made, e.g. a table of known file headers.
constexpr std::uint32_t kRoundTrip = [] {
  std::array<std::uint8_t, 4> b{};
  le::PutI32(b.data(), -2);
  return le::GetU32(b.data());
}();
// -2 is stored as FE FF FF FF, which reads back unsigned as 0xFFFFFFFE.
static_assert(kRoundTrip == 0xFFFFFFFEu);

}  // namespace
}  // namespace varnel::tests
