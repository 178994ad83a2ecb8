// The slot arrays of an organ entry: what they store, what they read, and that
// reading and writing courses stores no more than the non-zero front.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "course/accounting.h"
#include "course/course.h"
#include "course/course_codec.h"
#include "tests/course/course_fixtures.h"

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
using course::DecodeCourse;
using course::EncodeCourse;
using course::kSessionSlots;
using course::kValueBlockSize;
using course::LoadResult;
using course::MemoryByteSource;
using course::SessionDateSlots;
using course::StampSession;
using course::ValueBlockBytes;
namespace {

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

const double kQuietNanWithPayload = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'DEAD'BEEF});
const double kNegativeNan = std::bit_cast<double>(std::uint64_t{0xFFF0'0000'0000'0001});

static_assert(std::forward_iterator<SessionDateSlots::const_iterator>);
static_assert(SessionDateSlots::size() == 70);
static_assert(ValueBlockBytes::size() == 320);
static_assert(sizeof(SessionDateSlots) <= 16);

TEST(SessionDateSlots, WritesReadsAndStorage) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, double>> writes;  // in order
    std::size_t storedMin;
    std::size_t storedMax;
  };
  std::vector<std::pair<std::size_t, double>> firstTen;
  for (std::size_t i = 0; i < 10; ++i) firstTen.emplace_back(i, 46000.0 + static_cast<double>(i));
  const Case cases[] = {
      {"nothing written stores nothing", {}, 0, 0},
      {"slot 0", {{0, 46360.5}}, 1, 1},
      {"slot 69 grows to all 70", {{69, 46360.5}}, 70, 70},
      {"-0.0 is a value and is stored", {{2, -0.0}}, 3, 3},
      {"a NaN payload is kept", {{5, kQuietNanWithPayload}}, 6, 6},
      {"a negative NaN in the last slot", {{69, kNegativeNan}}, 70, 70},
      {"slot after slot", firstTen, 10, 16},
      {"overwritten with zero still reads zero", {{3, 1.0}, {3, 0.0}}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionDateSlots slots;
    std::map<std::size_t, double> expected;
    for (const auto& [slot, value] : c.writes) {
      slots[slot] = value;
      expected[slot] = value;
    }
    EXPECT_GE(slots.Stored().size(), c.storedMin);
    EXPECT_LE(slots.Stored().size(), c.storedMax);

    const SessionDateSlots& view = slots;
    for (std::size_t i = 0; i < view.size(); ++i) {
      const auto it = expected.find(i);
      // Slots never written, stored or not, read as +0.0.
      EXPECT_EQ(Bits(view[i]), it == expected.end() ? Bits(0.0) : Bits(it->second)) << "slot " << i;
    }
    // Reading through const never grows the storage.
    EXPECT_EQ(view.Stored().size(), slots.Stored().size());

    // Range-for visits all 70 slots with the values operator[] gives.
    std::size_t visited = 0;
    for (double d : view) {
      EXPECT_EQ(Bits(d), Bits(view[visited])) << "slot " << visited;
      ++visited;
    }
    EXPECT_EQ(visited, 70u);

    // Through a whole array and back: the same bits, and the same value.
    const std::array<double, kSessionSlots> whole = slots;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(Bits(whole[i]), Bits(view[i])) << "slot " << i;
    }
    const SessionDateSlots back = whole;
    EXPECT_EQ(back, slots);
    EXPECT_LE(back.Stored().size(), c.storedMax);
    // A copy is equal, and so is what a move leaves behind in the target.
    SessionDateSlots copy = slots;
    EXPECT_EQ(copy, slots);
    const SessionDateSlots moved = std::move(copy);
    EXPECT_EQ(moved, slots);
  }
}

TEST(SessionDateSlots, AWholeArrayIsStoredUpToItsLastNonZeroSlot) {
  struct Case {
    const char* what;
    std::map<std::size_t, double> values;
    std::size_t stored;
  };
  const Case cases[] = {
      {"all zero", {}, 0},
      {"slot 0 only", {{0, 46360.5}}, 1},
      {"a gap, then a date", {{0, 1.0}, {9, 2.0}}, 10},
      {"-0.0 at the end", {{0, 1.0}, {12, -0.0}}, 13},
      {"NaN in the last slot", {{69, kNegativeNan}}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<double, kSessionSlots> whole{};
    for (const auto& [slot, value] : c.values) whole[slot] = value;
    SessionDateSlots slots;
    slots = whole;
    EXPECT_EQ(slots.Stored().size(), c.stored);
    const std::array<double, kSessionSlots> again = slots.ToArray();
    EXPECT_EQ(std::memcmp(again.data(), whole.data(), sizeof(whole)), 0);
  }
}

TEST(SessionDateSlots, EqualityIsBitExactOverAll70Slots) {
  SessionDateSlots shortOne;
  shortOne[0] = 46360.5;
  SessionDateSlots longOne;
  longOne[0] = 46360.5;
  longOne[69] = 0.0;  // stores 70 slots, all but the first zero
  ASSERT_EQ(shortOne.Stored().size(), 1u);
  ASSERT_EQ(longOne.Stored().size(), 70u);
  EXPECT_TRUE(shortOne == longOne);
  EXPECT_TRUE(longOne == shortOne);
  EXPECT_EQ(shortOne, SessionDateSlots(longOne.ToArray()));

  // -0.0 past the short one's storage differs from the +0.0 read there.
  longOne[40] = -0.0;
  EXPECT_FALSE(shortOne == longOne);
  EXPECT_FALSE(longOne == shortOne);

  // NaNs compare by their bits, not as numbers.
  SessionDateSlots nanA;
  SessionDateSlots nanB;
  nanA[1] = kQuietNanWithPayload;
  nanB[1] = kQuietNanWithPayload;
  EXPECT_TRUE(nanA == nanB);
  nanB[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(nanA == nanB);

  EXPECT_EQ(SessionDateSlots(), SessionDateSlots(std::array<double, kSessionSlots>{}));
}

TEST(ValueBlockBytes, EmptyEqualsAllZeroAndBytesRoundTrip) {
  ValueBlockBytes empty;
  ValueBlockBytes zeros;
  zeros[319] = 0;  // stores all 320 bytes, every one zero
  ASSERT_TRUE(empty.Stored().empty());
  ASSERT_EQ(zeros.Stored().size(), 320u);
  EXPECT_TRUE(empty == zeros);
  EXPECT_TRUE(zeros == empty);
  EXPECT_EQ(empty, (std::array<std::uint8_t, kValueBlockSize>{}));

  zeros[100] = 0x80;
  EXPECT_FALSE(empty == zeros);
  EXPECT_EQ(static_cast<const ValueBlockBytes&>(zeros)[100], 0x80);
  EXPECT_EQ(static_cast<const ValueBlockBytes&>(empty)[319], 0);

  std::array<std::uint8_t, kValueBlockSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const ValueBlockBytes block = bytes;
  EXPECT_EQ(block.Stored().size(), 320u);
  EXPECT_EQ(block.ToArray(), bytes);
}

// A short-layout file with a fresh entry, an entry with a date in slot 0 and
// -0.0 in slot 5, and an entry whose last slot alone holds a NaN.
Bytes CourseWithDates() {
  ByteBuilder b;
  b.Header(3, "Course");
  b.Record("Fresh", 10);
  const std::size_t started = b.Record("Started", 10);
  b.F64(started + 10, 46360.5);
  b.F64(started + 10 + 8 * 5, -0.0);
  const std::size_t last = b.Record("Last", 70);
  b.F64(last + 10 + 8 * 69, kNegativeNan);
  return b.bytes;
}

TEST(CourseSlots, ReadingStoresOnlyTheNonZeroFrontAndWritingAddsNothing) {
  const Bytes bytes = CourseWithDates();
  MemoryByteSource source(bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  ASSERT_EQ(course.Items.size(), 3u);
  EXPECT_TRUE(course.Items[0]->SessionDates.Stored().empty());
  EXPECT_EQ(course.Items[1]->SessionDates.Stored().size(), 6u);
  EXPECT_EQ(course.Items[2]->SessionDates.Stored().size(), 70u);
  for (const auto& e : course.Items) EXPECT_TRUE(e->ValueBlock.Stored().empty());
  const SessionDateSlots& started = course.Items[1]->SessionDates;
  EXPECT_EQ(Bits(started[0]), Bits(46360.5));
  EXPECT_EQ(Bits(started[5]), Bits(-0.0));
  EXPECT_EQ(Bits(std::as_const(course.Items[2]->SessionDates)[69]), Bits(kNegativeNan));

  // Writing gives the bytes read and leaves the storage as it was.
  EXPECT_EQ(EncodeCourse(course, false), bytes);
  EXPECT_TRUE(course.Items[0]->SessionDates.Stored().empty());
  EXPECT_EQ(course.Items[1]->SessionDates.Stored().size(), 6u);
}

TEST(CourseSlots, AFreshArc4CourseStoresNoDatesAndNoValueBlock) {
  ByteBuilder b;
  b.Arc4Header(2, "Fresh", 0.0);
  b.Record("A", 10);
  b.Record("B", 10);
  b.Zeros(1045);
  MemoryByteSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, true, course), LoadResult::Ok);
  for (const auto& e : course.Items) {
    EXPECT_TRUE(e->SessionDates.Stored().empty());
    EXPECT_TRUE(e->ValueBlock.Stored().empty());
  }
  ASSERT_NE(course.ExtraBlock, nullptr);
  EXPECT_TRUE(course.ExtraBlock->ValueBlock.Stored().empty());
  EXPECT_TRUE(course.ExtraBlock->SessionDates.Stored().empty());
}

TEST(CourseSlots, StampingStoresOnlyUpToTheStampedSlot) {
  CourseEntry e("E", 0, 0, 0);
  e.SessionCount = 10;
  ASSERT_TRUE(StampSession(e, 46360.5));
  EXPECT_EQ(e.SessionDates.Stored().size(), 1u);
  // An entry with no slot it may fill is looked at, not grown.
  CourseEntry none("N", 0, 0, 0);
  none.SessionCount = -1;
  ASSERT_FALSE(StampSession(none, 46360.5));
  EXPECT_TRUE(none.SessionDates.Stored().empty());
}

}  // namespace
}  // namespace varnel::tests