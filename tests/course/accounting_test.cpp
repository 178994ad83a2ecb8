// Counting, stamping and recording sessions, and when a course is complete.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <optional>
#include <vector>

#include "course/accounting.h"
#include "course/course_codec.h"
#include "platform/date_time.h"
#include "tests/course/course_fixtures.h"

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
using course::DoneCount;
using course::EncodeCourse;
using course::IsComplete;
using course::IsDue;
using course::kSessionSlots;
using course::LastSessionDate;
using course::RecordSession;
using course::RemainingSessions;
using course::StampSession;
namespace {

// Exactly representable in binary and above the highest filler date, 44069, so a stamped slot
// cannot be mistaken for one filled by EntryWith.
constexpr double kStamp = 45123.75;  // a date with a time of day

// Fills the given slots with distinct dates.
CourseEntry EntryWith(std::int32_t sessionCount, const std::vector<int>& filled) {
  // Slots that are not listed keep what the constructor gave them, and the tests count on those
  // being empty.
  CourseEntry e("E", 0, 0, 0);
  e.SessionCount = sessionCount;
  for (int slot : filled) {
    // Slot 0 gets 44000, not zero, so it counts as taken. Slot numbers must stay below
    // kSessionSlots.
    e.SessionDates[slot] = 44000.0 + slot;
  }
  return e;
}

// The end is excluded: Range(0, 5) gives slots 0 to 4, and Range(0, 0) gives none.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST(EntryAccounting, CountDueLastAndStamp) {
  struct Case {
    const char* what;
    std::int32_t sessionCount;
    std::vector<int> filled;
    std::uint16_t done;
    bool due;
    std::optional<int> lastSlot;
    std::optional<int> stampSlot;  // none: the stamp changes nothing
  };
  // The done count stops at the first empty slot, so slots 0 and 2 filled give 1, and the next
  // stamp goes into slot 1. An entry is due while its count exceeds that number. Stamping goes one
  // further: with a count of 5, a sixth session is still stamped into slot 5, but a seventh is
  // not. It also stops once all 70 slots are taken.
  const Case cases[] = {
      {"fresh, count 0", 0, {}, 0, false, std::nullopt, 0},
      {"fresh, count 10", 10, {}, 0, true, std::nullopt, 0},
      {"five taken of ten", 10, Range(0, 5), 5, true, 4, 5},
      {"gap after slot 0", 10, {0, 2}, 1, true, 0, 1},
      {"all 70 taken", 100, Range(0, 70), 70, true, 69, std::nullopt},
      {"all 70 taken, count 70", 70, Range(0, 70), 70, false, 69, std::nullopt},
      {"count 5, five taken: one more still fits", 5, Range(0, 5), 5, false, 4, 5},
      {"count 5, six taken", 5, Range(0, 6), 6, false, 5, std::nullopt},
      {"count 69, 69 taken: stamps the last slot", 69, Range(0, 69), 69, false, 68, 69},
      {"negative count", -1, {}, 0, false, std::nullopt, std::nullopt},
      {"most negative count",
       std::numeric_limits<std::int32_t>::min(),
       {0},
       1,
       false,
       0,
       std::nullopt},
      {"largest count", std::numeric_limits<std::int32_t>::max(), Range(0, 3), 3, true, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CourseEntry e = EntryWith(c.sessionCount, c.filled);
    EXPECT_EQ(DoneCount(e), c.done);
    EXPECT_EQ(IsDue(e), c.due);
    const std::optional<double> last = LastSessionDate(e);
    // Must be an assertion that ends the test, since the lines below dereference both optionals on
    // the strength of it.
    ASSERT_EQ(last.has_value(), c.lastSlot.has_value());
    if (last) {
      EXPECT_EQ(*last, 44000.0 + *c.lastSlot);
    }

    // Copied before stamping, so that the loop below can show that no slot but the expected one
    // changed.
    const auto before = e.SessionDates;
    EXPECT_EQ(StampSession(e, kStamp), c.stampSlot.has_value());
    for (int slot = 0; slot < kSessionSlots; ++slot) {
      // An empty optional equals no slot number, so in the cases without a stamp each slot is
      // expected to keep its old value.
      const double expected = c.stampSlot == slot ? kStamp : before[slot];
      EXPECT_EQ(e.SessionDates[slot], expected) << "slot " << slot;
    }
  }
}

TEST(EntryAccounting, OnlyANumericZeroIsAnEmptySlot) {
  CourseEntry e = EntryWith(10, {});
  e.SessionDates[0] = -0.0;
  EXPECT_EQ(DoneCount(e), 0);
  // Neither NaN nor the smallest denormal compares equal to zero, so both slots are taken. The
  // count of 2 also shows that the NaN does not end the counting at slot 0.
  e.SessionDates[0] = std::numeric_limits<double>::quiet_NaN();
  e.SessionDates[1] = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(DoneCount(e), 2);
}

TEST(CourseAccounting, RemainingAndComplete) {
  struct EntrySpec {
    std::int32_t sessionCount;
    int done;
  };
  struct Case {
    const char* what;
    std::vector<EntrySpec> entries;
    std::int32_t remaining;
  };
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Each entry adds its count less its sessions done, and may add a negative number: {3, 5} gives
  // -2 and {4, 3} gives 1, together -1. The last case shows that limiting to 32 bits happens after
  // summing: the exact total is 2, while limiting after each addition would give 1.
  const Case cases[] = {
      {"no entries", {}, 0},
      {"over-taken entry outweighs a due one", {{3, 5}, {4, 3}}, -1},
      {"one due", {{3, 1}}, 2},
      {"all finished", {{3, 3}, {0, 0}}, 0},
      {"negative count", {{-2, 0}}, -2},
      {"sum held at the top of 32 bits", {{kMax, 0}, {kMax, 0}}, kMax},
      {"sum held at the bottom of 32 bits", {{kMin, 0}, {kMin, 0}, {5, 0}}, kMin},
      {"a large due sum stays due", {{kMax, 0}, {1, 0}, {kMin + 2, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Course course("");
    for (const EntrySpec& s : c.entries) {
      course.Items.push_back(
          std::make_unique<CourseEntry>(EntryWith(s.sessionCount, Range(0, s.done))));
    }
    EXPECT_EQ(RemainingSessions(course), c.remaining);
    // A total of zero or less is complete, so a course without entries is complete, and an
    // over-taken entry can make up for one that is still due.
    EXPECT_EQ(IsComplete(course), c.remaining <= 0);
  }
}

TEST(CourseAccounting, OnlyEntriesThatEntryHandsOutCount) {
  Course course("");
  for (int i = 0; i < 300; ++i) {
    // Appended straight to Items, so the list can grow past the 256 entries that are counted.
    course.Items.push_back(std::make_unique<CourseEntry>(EntryWith(1, {})));
  }
  EXPECT_EQ(RemainingSessions(course), 256);
  for (int i = 0; i < 256; ++i) {
    // One filled slot takes an entry with a count of 1 from one session due to none, so the total
    // falls from 256 to 0.
    course.Items[i]->SessionDates[0] = kStamp;
  }
  EXPECT_TRUE(IsComplete(course));  // the 44 unreachable entries are still due
}

class RecordSessionTest : public ::testing::Test {
 protected:
  // A .dat4 file with one entry of `sessionCount` and junk in a byte the
  // writer always fixes, so a rewrite shows even when no slot changes.
  std::filesystem::path WriteCourse(std::int32_t sessionCount, int taken) {
    ByteBuilder b;
    b.Header(1, "Course");
    // Record's result serves as the offset of the record within the file. The dates start 10 bytes
    // into it at 8 bytes each, so 70 of them would end at 570, well before the junk byte at 720.
    const std::size_t r = b.Record("Organ", sessionCount);
    for (int i = 0; i < taken; ++i) b.F64(r + 10 + 8 * i, 44000.0 + i);
    b.U8(r + 720, 0xEE);
    const auto path = m_dir / "c.dat4";
    WriteAll(path, b.bytes);
    return path;
  }
  TempDir m_dir;
};

TEST_F(RecordSessionTest, StampsAndRewritesTheFileInPlace) {
  const auto path = WriteCourse(3, 1);
  Course course(path);
  ASSERT_EQ(course.EntryCount(), 1);
  // Slot 0 is already taken, so the stamp lands in slot 1, which the reread below checks.
  RecordSession(course, *course.Entry(0), kStamp);
  EXPECT_EQ(course.SavePath, path);
  EXPECT_TRUE(course.AutoSave());
  const Bytes written = ReadAll(path);
  // The file must match a fresh encoding of the course in memory, so the stamp reached both.
  EXPECT_EQ(written, EncodeCourse(course, false));
  // The first record starts at byte 109, so this is the junk byte, 0xEE before the rewrite.
  EXPECT_EQ(written[109 + 720], 1);

  Course reread(path);
  ASSERT_EQ(reread.EntryCount(), 1);
  EXPECT_EQ(DoneCount(*reread.Entry(0)), 2);
  // Compared by bits to show that the date came back from the file unaltered.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(reread.Entry(0)->SessionDates[1]),
            std::bit_cast<std::uint64_t>(kStamp));
}

TEST_F(RecordSessionTest, RewritesTheFileEvenWhenNoSlotChanges) {
  // A count of -1 refuses even the first stamp, so the file can differ only by what the writer
  // itself puts right, such as the junk byte.
  const auto path = WriteCourse(-1, 0);
  Course course(path);
  const Bytes before = ReadAll(path);
  RecordSession(course, *course.Entry(0), kStamp);
  const Bytes after = ReadAll(path);
  EXPECT_EQ(DoneCount(*course.Entry(0)), 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(after[109 + 720], 1);
}

TEST_F(RecordSessionTest, WithoutADateUsesTheCurrentDateAndTime) {
  const auto path = WriteCourse(5, 0);
  Course course(path);
  // Read before recording, so the stamp can be slightly later. The tolerance below is one hour, as
  // dates count in days.
  const double now = platform::NowDateTime();
  RecordSession(course, *course.Entry(0));
  const double stamped = course.Entry(0)->SessionDates[0];
  // Stamped with the clock, not with a date handed in.
  EXPECT_NEAR(stamped, now, 1.0 / 24);
  Course reread(path);
  EXPECT_EQ(reread.Entry(0)->SessionDates[0], stamped);
}

}  // namespace
}  // namespace varnel::tests
