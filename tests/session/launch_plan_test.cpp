/*
 * Builds small courses in memory and checks the plan made from them: which entry is played,
 * whether the session is special, and which durations, colours, rates and splash text it gets.
 * Entries are described by sessions taken and sessions planned, since the choice rests on these.
 * The phase values matter afterwards: an ordinary session uses two thirds of the entry's values,
 * while a special session of an .arc4 course uses the extra block's values as they are.
 */
#include "session/launch_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
using session::DisplayInputs;
using session::InputsFor;
using session::IsSpecialSession;
using session::LaunchPlan;
using session::PlanLaunch;
using session::RateForDuration;
using session::TwoThirdsDuration;
namespace {

// An entry with `done` sessions taken of `count`, and three phase values.
std::unique_ptr<CourseEntry> Entry(int done, int count,
                                   std::array<std::int32_t, 3> values = {30, 30, 30}) {
  auto entry = std::make_unique<CourseEntry>("e", 0, 0, 0);
  entry->SessionCount = count;
  // Filling a date is what marks a session as taken; `done` may exceed `count`, as in the
  // over-taken case.
  for (int s = 0; s < done; ++s) entry->SessionDates[std::size_t(s)] = 46000.0 + s;
  for (std::size_t k = 0; k < 3; ++k) {
    entry->Phases[k].Value = values[k];
    entry->Phases[k].Colour = static_cast<std::uint16_t>(100 * (k + 1));
  }
  return entry;
}

std::unique_ptr<Course> CourseOf(const char* name,
                                 const std::vector<std::pair<int, int>>& doneOfCount) {
  auto course = std::make_unique<Course>(name);
  // Drops whatever entries a new course starts with, so that indexes count only those added here.
  course->Items.clear();
  for (const auto& [done, count] : doneOfCount) course->Items.push_back(Entry(done, count));
  return course;
}

// A session is special when none was taken before it or when it is a 15th, 30th or 45th, that is
// after 0, 14, 29 or 44. The sum includes the chosen entry's own sessions. When no entry is due,
// chosenIndex is the number of entries, one past the end, while playedIndex falls back to the
// last.
TEST(LaunchPlan, ChoosesTheFirstDueEntryAndSumsWhatWasTakenUpToIt) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> entries;  // done of count
    int chosen;
    int played;
    std::int64_t doneSum;
    bool special;
  } cases[] = {
      {"fresh", {{0, 10}, {0, 10}}, 0, 0, 0, true},
      {"partly taken", {{10, 10}, {3, 10}, {0, 10}}, 1, 1, 13, false},
      {"14 before: the 15th", {{10, 10}, {4, 10}, {0, 10}}, 1, 1, 14, true},
      {"15 before", {{10, 10}, {5, 10}}, 1, 1, 15, false},
      {"29 before: the 30th", {{20, 20}, {9, 10}}, 1, 1, 29, true},
      {"later entries do not count", {{1, 10}, {7, 10}}, 0, 0, 1, false},
      {"none due: the last is played", {{10, 10}, {10, 10}}, 2, 1, 20, false},
      {"over-taken counts too", {{12, 10}, {2, 10}}, 1, 1, 14, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LaunchPlan plan = PlanLaunch(*CourseOf("c.dat4", c.entries));
    EXPECT_EQ(plan.chosenIndex, c.chosen);
    EXPECT_EQ(plan.playedIndex, c.played);
    EXPECT_EQ(plan.doneSum, c.doneSum);
    EXPECT_EQ(plan.special, c.special);
    EXPECT_EQ(plan.showCodeImage, c.special);  // also where no code image exists
    EXPECT_FALSE(plan.isArc4);
  }
  for (std::int64_t sum = 1; sum <= 13; ++sum) EXPECT_FALSE(IsSpecialSession(sum)) << sum;
  EXPECT_TRUE(IsSpecialSession(44));
}

// Two thirds are rounded to the nearest whole: 10 gives 6.67 and so 7. The rate is the duration
// halved until it is below four: 120 goes through 60, 30, 15 and 7.5 to 3.75.
TEST(LaunchPlan, PhaseValuesGiveTwoThirdsAndARateBelowFour) {
  const struct {
    std::int32_t value;
    std::uint16_t duration;
    float rate;
  } cases[] = {
      {0, 0, 0.0f},        {10, 7, 3.5f},     {30, 20, 2.5f},
      {100, 67, 2.09375f}, {180, 120, 3.75f}, {600, 400, 3.125f},
      {9, 6, 3.0f},        {1, 1, 1.0f},      {-9, 0xFFFA, 0xFFFA / 16384.0f}};  // -6 in 16 bits
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TwoThirdsDuration(c.value), c.duration);
    // Exact comparison works because halving a 16-bit number loses nothing in a float.
    EXPECT_EQ(RateForDuration(c.duration), c.rate);
  }
  Course course("c.tk6");
  course.Items.clear();
  course.Items.push_back(Entry(1, 5, {10, 180, 600}));
  const LaunchPlan plan = PlanLaunch(course);
  EXPECT_EQ(plan.durations, (std::array<std::uint16_t, 3>{7, 120, 400}));
  EXPECT_EQ(plan.colours, (std::array<std::uint16_t, 3>{100, 200, 300}));
  EXPECT_EQ(plan.rates, (std::array<float, 3>{3.5f, 3.75f, 3.125f}));
  // The total is the three shortened durations plus a fixed 600, here 1127.
  EXPECT_EQ(plan.sessionTotal, 7u + 120u + 400u + 600u);
  const DisplayInputs inputs = InputsFor(plan);
  EXPECT_EQ(inputs.figures, (std::array<std::uint8_t, 3>{4, 4, 4}));
  EXPECT_FALSE(inputs.fadeFigures);
}

// The entry would give 20 for each phase, so the extra block's distinct values show which source
// was used.
TEST(LaunchPlan, Arc4SpecialSessionsPlayTheExtraBlockWhole) {
  const auto makeArc4 = [](int done, const char* name) {
    auto course = std::make_unique<Course>(name);
    course->YearShift = 3.7;
    course->Items.clear();
    course->Items.push_back(Entry(done, 20, {30, 30, 30}));
    course->ExtraBlock = std::make_unique<CourseEntry>();
    course->ExtraBlock->Phases[0] = {90, 7, {}};
    course->ExtraBlock->Phases[1] = {70000, 8, {}};  // low 16 bits: 4464
    course->ExtraBlock->Phases[2] = {5, 9, {}};
    return course;
  };
  const LaunchPlan special = PlanLaunch(*makeArc4(14, "c.arc4"));
  EXPECT_TRUE(special.isArc4);
  EXPECT_TRUE(special.special);
  EXPECT_EQ(special.durations, (std::array<std::uint16_t, 3>{90, 4464, 5}));
  EXPECT_EQ(special.colours, (std::array<std::uint16_t, 3>{7, 8, 9}));
  // The total is built from the 16-bit durations, so it holds 4464 and not 70000.
  EXPECT_EQ(special.sessionTotal, 90u + 4464u + 5u + 600u);
  // The year shift of 3.7 is cut to 3.
  EXPECT_EQ(special.splashIndex, 3);
  EXPECT_EQ(special.splashText, "Minus three years");

  const LaunchPlan plain = PlanLaunch(*makeArc4(3, "c.arc4"));
  EXPECT_FALSE(plain.special);
  EXPECT_FALSE(plain.showCodeImage);
  EXPECT_EQ(plain.durations, (std::array<std::uint16_t, 3>{20, 20, 20}));

  // Only the exact lower-case extension makes an .arc4 course.
  const LaunchPlan upper = PlanLaunch(*makeArc4(14, "c.ARC4"));
  EXPECT_FALSE(upper.isArc4);
  EXPECT_EQ(upper.durations, (std::array<std::uint16_t, 3>{20, 20, 20}));
  EXPECT_TRUE(upper.splashText.empty());
}

TEST(LaunchPlan, ACourseWithoutEntriesHasNothingToPlay) {
  Course course("empty.dat4");
  course.Items.clear();
  const LaunchPlan plan = PlanLaunch(course);
  // This is the number of entries minus one, so playedIndex must be checked before it is used as
  // an index.
  EXPECT_EQ(plan.playedIndex, -1);
  EXPECT_EQ(plan.chosenIndex, 0);
}

}  // namespace
}  // namespace varnel::tests
