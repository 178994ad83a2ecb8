// The timing of presents over hand-made stamp tables: what a late frame
// costs in refreshes, what a clock that jumps does not cost, and the
// half-period statistics against values worked out by hand.

#include "display/present_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::tests {

using display::FrameKind;
using display::PhaseTiming;
using display::PresentTiming;
namespace {

// The mode's 1'000'000 / 60 rounded to whole microseconds. Lateness is counted in whole refreshes,
// so 16'666 misses none and 16'667 misses one.
constexpr std::int64_t kRefreshUs = 16'667;      // 60 Hz
// One figure or dark frame lasts half a cycle: 1'000'000 / (2 * 3.5), rounded to the microsecond.
constexpr std::int64_t kHalfPeriodUs = 142'857;  // 3.5 Hz
constexpr std::int64_t kHourUs = 3'600'000'000;

// Both times are in microseconds. A constant difference between them is plain lateness, while a
// sudden large change stands for a clock that jumped.
struct Stamp {
  std::int64_t dueUs;
  std::int64_t shownUs;
};

// Presents of phase 1 alternating figure and dark, figure first.
PresentTiming Play(std::int64_t refreshUs, const std::vector<Stamp>& stamps) {
  PresentTiming timing(refreshUs);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // The kind follows the position in the table, so every entry is a change of picture and two
    // neighbouring stamps bound one half-period.
    timing.Record(1, i % 2 == 0 ? FrameKind::Figure : FrameKind::Dark, stamps[i].dueUs,
                  stamps[i].shownUs);
  }
  return timing;
}

// Presents due every 3.5 Hz half-period from 0, each shown `lateness` after.
std::vector<Stamp> Paced(const std::vector<std::int64_t>& lateness) {
  std::vector<Stamp> stamps;
  for (std::size_t i = 0; i < lateness.size(); ++i) {
    // The cast keeps the product signed, as lateness may be negative. Lateness of {0, 41'700}
    // gives the stamps {0, 0} and {142'857, 184'557}.
    const std::int64_t due = static_cast<std::int64_t>(i) * kHalfPeriodUs;
    stamps.push_back({due, due + lateness[i]});
  }
  return stamps;
}

struct MissedCase {
  std::string name;
  std::int64_t refreshUs;
  std::vector<Stamp> stamps;
  // Empty when the refresh is unknown, which is not the same as zero missed.
  std::optional<std::int64_t> missed;
  int clockSteps;
};

TEST(PresentTimingTest, CountsMissedRefreshesAndClockSteps) {
  // Each frame's lateness is cut to whole refreshes and added by itself: the run of 20, 20, 40 and
  // 17 ms gives 1 + 1 + 2 + 1 = 5. A clock step adds no missed refreshes but moves the reference,
  // so after the hour's jump only the last 17'000 counts, as one. A stamp earlier than the one
  // before it is a step however small, as 140'000 after 150'000. A jump out and back makes two
  // steps.
  const std::vector<MissedCase> cases = {
      {"on time, one early", kRefreshUs, Paced({0, 1'000, -200, 16'666, 0}), 0, 0},
      {"one late by a refresh", kRefreshUs, Paced({0, 16'667, 0}), 1, 0},
      {"one late by 2.5 refreshes", kRefreshUs, Paced({0, 0, 41'700, 0}), 2, 0},
      {"a run of late", kRefreshUs, Paced({0, 20'000, 20'000, 40'000, 17'000, 0}), 5, 0},
      {"the clock steps forwards", kRefreshUs,
       Paced({0, 500, kHourUs, kHourUs + 500, kHourUs + 17'000}), 1, 1},
      {"the clock steps backwards", kRefreshUs,
       Paced({0, 0, -10 * kHourUs, -10 * kHourUs + 20'000, -10 * kHourUs}), 1, 1},
      {"a stamp goes back a little",
       kRefreshUs,
       {{0, 0},
        {kHalfPeriodUs, 150'000},
        {2 * kHalfPeriodUs, 140'000},
        {3 * kHalfPeriodUs, 290'000}},
       0,
       1},
      {"the first stamp is far off", kRefreshUs, Paced({5 * kHourUs, 5 * kHourUs + 17'000}), 1, 1},
      {"a second late is a step", kRefreshUs, Paced({0, 1'000'001, 0}), 0, 2},
      {"refresh unknown", 0, Paced({0, 40'000, kHourUs, kHourUs}), std::nullopt, 1},
  };
  for (const MissedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Play starts a new timing for each case, so no clock offset carries over from the case
    // before.
    const PhaseTiming phase = Play(c.refreshUs, c.stamps).Phase(1);
    EXPECT_EQ(phase.missedRefreshes, c.missed);
    EXPECT_EQ(phase.clockSteps, c.clockSteps);
    // Frames at a clock step still count as presents.
    EXPECT_EQ(phase.presents, static_cast<int>(c.stamps.size()));
  }
}

TEST(PresentTimingTest, ExactPhaseHasNominalHalfPeriodsAndEndsAtTheNextPhase) {
  PresentTiming timing(kRefreshUs);
  const std::int64_t start = 1'000'000;
  for (int i = 0; i < 8; ++i) {
    const std::int64_t at = start + i * kHalfPeriodUs;
    ASSERT_TRUE(timing.Record(1, i % 2 == 0 ? FrameKind::Figure : FrameKind::Dark, at, at));
  }
  // The first frame of phase 2 closes phase 1, so the eighth dark frame gets its full length in
  // the duration. The statistics hold only the seven gaps between the eight frames of phase 1.
  const std::int64_t phase2 = start + 8 * kHalfPeriodUs;
  timing.Record(2, FrameKind::Figure, phase2, phase2);

  const PhaseTiming phase = timing.Phase(1);
  EXPECT_EQ(phase.presents, 8);
  EXPECT_EQ(phase.cycles, 4);
  EXPECT_EQ(phase.halfPeriods, 7);
  EXPECT_DOUBLE_EQ(phase.halfPeriodMeanUs, 142'857.0);
  EXPECT_DOUBLE_EQ(phase.halfPeriodStdDevUs, 0.0);
  EXPECT_EQ(phase.measuredDurationUs, 8 * kHalfPeriodUs);
  EXPECT_EQ(phase.missedRefreshes, 0);
  // A single present: nothing to measure a half-period from.
  const PhaseTiming last = timing.Phase(2);
  EXPECT_EQ(last.presents, 1);
  EXPECT_EQ(last.halfPeriods, 0);
  // With no later frame and no mean half-period to extend by, the duration stays zero.
  EXPECT_EQ(last.measuredDurationUs, 0);
}

TEST(PresentTimingTest, JitteredPhaseStatistics) {
  // Half-periods 140, 146, 142 and 143 ms: mean 142.75 ms, deviations -2.75,
  // 3.25, -0.75 and 0.25 ms, variance 18.75 / 4 ms².
  const std::vector<Stamp> stamps = {
      {0, 0}, {142'857, 140'000}, {285'714, 286'000}, {428'571, 428'000}, {571'428, 571'000}};
  const PhaseTiming phase = Play(kRefreshUs, stamps).Phase(1);
  EXPECT_EQ(phase.cycles, 2);
  EXPECT_EQ(phase.halfPeriods, 4);
  EXPECT_DOUBLE_EQ(phase.halfPeriodMeanUs, 142'750.0);
  // The variance is 4'687'500 µs², a deviation of about 2'165 µs. The divisor is the count of
  // four; dividing by three would give 2'500 µs.
  EXPECT_NEAR(phase.halfPeriodStdDevUs, std::sqrt(4'687'500.0), 1e-6);
  // The last phase shown: its last frame is counted up for a mean half-period.
  EXPECT_EQ(phase.measuredDurationUs, 571'000 + 142'750);
}

TEST(PresentTimingTest, RepeatedFramesMeasureFromChangeToChange) {
  // A frame presented at every refresh, three refreshes per half-period.
  PresentTiming timing(10'000);
  // Only a change of kind starts a half-period. The changes show at 2'000, 32'000, 62'000 and
  // 92'000 µs, giving three half-periods of 30'000 from ten presents. The steady 2 ms of lateness
  // cancels out and is less than a refresh.
  const FrameKind kinds[] = {
      FrameKind::Figure, FrameKind::Figure, FrameKind::Figure, FrameKind::Dark,   FrameKind::Dark,
      FrameKind::Dark,   FrameKind::Figure, FrameKind::Figure, FrameKind::Figure, FrameKind::Dark};
  std::int64_t at = 0;
  for (FrameKind kind : kinds) {
    timing.Record(3, kind, at, at + 2'000);
    at += 10'000;
  }
  const PhaseTiming phase = timing.Phase(3);
  EXPECT_EQ(phase.presents, 10);
  EXPECT_EQ(phase.cycles, 2);
  EXPECT_EQ(phase.halfPeriods, 3);
  EXPECT_DOUBLE_EQ(phase.halfPeriodMeanUs, 30'000.0);
  EXPECT_EQ(phase.missedRefreshes, 0);
}

TEST(PresentTimingTest, ClockStepIsLeftOutOfTheStatisticsAndBridged) {
  PresentTiming timing(kRefreshUs);
  for (int i = 0; i < 5; ++i) {
    const std::int64_t due = i * kHalfPeriodUs;
    // The clock jumps between the second and third frames. Of the four gaps that one is dropped,
    // which leaves three half-periods.
    timing.Record(1, i % 2 == 0 ? FrameKind::Figure : FrameKind::Dark, due,
                  i < 2 ? due : due + kHourUs);
  }
  const std::int64_t due = 5 * kHalfPeriodUs;
  // The hour's offset carries on into phase 2, so its first frame is no new step and can still
  // close phase 1.
  timing.Record(2, FrameKind::Figure, due, due + kHourUs);

  const PhaseTiming phase = timing.Phase(1);
  EXPECT_EQ(phase.clockSteps, 1);
  EXPECT_EQ(phase.cycles, 2);
  EXPECT_EQ(phase.halfPeriods, 3);
  EXPECT_DOUBLE_EQ(phase.halfPeriodMeanUs, 142'857.0);
  EXPECT_DOUBLE_EQ(phase.halfPeriodStdDevUs, 0.0);
  // The hour is taken out but the gap it fell in is kept: 5 * 142'857 = 714'285 µs.
  EXPECT_EQ(phase.measuredDurationUs, 5 * kHalfPeriodUs);
  EXPECT_EQ(timing.Phase(2).clockSteps, 0);
}

TEST(PresentTimingTest, PhaseEndsAtTheNextPhaseShownAndOthersAreEmpty) {
  // A refresh of zero means unknown, yet durations are still measured.
  PresentTiming timing(0);
  timing.Record(1, FrameKind::Figure, 0, 0);
  timing.Record(1, FrameKind::Dark, 100'000, 100'000);
  timing.Record(3, FrameKind::Figure, 250'000, 250'000);
  // Phases run from 1 to 3; a present outside them is refused and leaves the counts alone, so
  // phase 3 keeps its single present below.
  EXPECT_FALSE(timing.Record(0, FrameKind::Figure, 300'000, 300'000));
  EXPECT_FALSE(timing.Record(4, FrameKind::Figure, 300'000, 300'000));

  // Phase 2 showed nothing, so phase 1 lasts until phase 3 appears at 250'000.
  EXPECT_EQ(timing.Phase(1).measuredDurationUs, 250'000);
  const PhaseTiming skipped = timing.Phase(2);
  EXPECT_EQ(skipped.presents, 0);
  EXPECT_EQ(skipped.measuredDurationUs, 0);
  EXPECT_FALSE(skipped.missedRefreshes.has_value());
  EXPECT_EQ(timing.Phase(3).presents, 1);
  // Asking for a phase out of range gives an empty result.
  EXPECT_EQ(timing.Phase(4).presents, 0);
}

}  // namespace
}  // namespace varnel::tests
