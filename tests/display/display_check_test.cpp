// The display check's judgement from a run of presents: each present is asked
// for when the one before returned, as the check does.

#include "display/display_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::tests {

using display::DisplayCheck;
using display::DisplayCheckJson;
using display::DisplayCheckReport;
using display::DisplayCheckText;
namespace {

using platform::PresentPath;
using platform::PresentStamp;

// A present shown `intervalUs` after the one before, `costUs` after it was
// asked for; with a retrace counter when `refresh` is set.
struct Shown {
  std::int64_t intervalUs;
  // Taken off the shown time to find when the present was asked for; it does not move the present
  // itself.
  std::int64_t costUs = 500;
  std::optional<std::uint64_t> refresh;
};

// Replays the presents on a made-up clock that begins at one second. Failures are recorded first,
// all at the starting time and without a stamp, so they come ahead of every shown present.
DisplayCheckReport CheckRun(const PresentPath& path, const std::vector<Shown>& presents,
                            int failures = 0,
                            platform::StampKind kind = platform::StampKind::Screen) {
  DisplayCheck check(path, {1920, 1080});
  std::int64_t shownUs = 1'000'000;
  for (int i = 0; i < failures; ++i) check.Record(shownUs, std::nullopt);
  for (const Shown& p : presents) {
    shownUs += p.intervalUs;
    // The asking time is worked out backwards: with an interval of 16'667 and a cost of 500, the
    // first present is shown at 1'016'667 and was asked for at 1'016'167.
    check.Record(shownUs - p.costUs, PresentStamp{shownUs, p.refresh, kind});
  }
  return check.Report();
}

std::vector<Shown> Steady(int count, std::int64_t intervalUs) {
  return std::vector<Shown>(std::size_t(count), Shown{intervalUs, 500, std::nullopt});
}

TEST(DisplayCheckTest, JudgesLockAndMissedRefreshes) {
  const PresentPath gpu{"gpu", 60, true};
  const PresentPath software{"software", 60, false};
  std::vector<Shown> oneLate = Steady(50, 16'667);
  oneLate[20].intervalUs = 33'333;  // one refresh missed
  std::vector<Shown> counted;
  for (std::uint64_t msc = 100; msc < 150; ++msc) counted.push_back({16'667, 500, msc});
  // The counter goes from 129 to 132 where 130 was due. The interval stays at 16'667, so only the
  // counter can reveal this miss.
  counted[30].refresh = *counted[29].refresh + 3;  // two missed by the counter
  std::vector<Shown> slowCopy = Steady(50, 16'667);
  // 40'000 / 16'667 is 2.4, which counts as two whole refreshes. The intervals stay even, so the
  // cost alone gives the late present away.
  slowCopy[10].costUs = 40'000;  // two refreshes late
  // Moves the later counters along with the jump, so 131 becomes 133 and follows 132. Without this
  // the counter would run backwards after present 30.
  for (std::size_t i = 31; i < counted.size(); ++i) counted[i].refresh = *counted[i].refresh + 2;
  struct Case {
    const char* name;
    PresentPath path;
    std::vector<Shown> presents;
    bool locked;
    std::int64_t missed;
    bool exact;
    const char* verdictStart;
  };
  const Case cases[] = {
      {"locked, none missed", gpu, Steady(50, 16'667), true, 0, true, "Exact"},
      {"locked, one missed", gpu, oneLate, true, 1, false, "Not exact: presents are locked"},
      {"retrace counter", gpu, counted, true, 2, false, "Not exact: presents are locked"},
      // A driver that ignores the swap interval: presents run free.
      {"asked but not given", gpu, Steady(50, 1'200), false, 0, false,
       "Not exact: presents are not"},
      {"paced on the clock", software, Steady(50, 16'667), false, 0, false,
       "Not exact: presents are not"},
      {"paced, one slow", software, slowCopy, false, 2, false, "Not exact: presents are not"},
      {"nothing shown", gpu, {}, false, 0, false, "This display cannot play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DisplayCheckReport r = CheckRun(c.path, c.presents);
    EXPECT_EQ(r.lockedToRetrace, c.locked);
    EXPECT_EQ(r.missedRefreshes, c.missed);
    EXPECT_EQ(r.exactTiming, c.exact);
    // A search from position 0 can match only at the start, so this checks the prefix and leaves
    // the rest of the wording free.
    EXPECT_EQ(r.verdict.rfind(c.verdictStart, 0), 0u) << r.verdict;
  }
}

// Hand-over times say nothing of the screen: however steady, no verdict.
TEST(DisplayCheckTest, CannotJudgeFromHandOverTimes) {
  const PresentPath gpu{"gpu", 60, true};
  for (const PresentPath& path : {gpu, PresentPath{"software", 60, false}}) {
    SCOPED_TRACE(path.name);
    // On the gpu path the same presents with screen stamps are judged exact in the test above, so
    // the kind of stamp is all that withholds the verdict.
    const DisplayCheckReport r =
        CheckRun(path, Steady(50, 16'667), 0, platform::StampKind::Handover);
    EXPECT_EQ(r.stamps, platform::StampKind::Handover);
    EXPECT_FALSE(r.judged);
    EXPECT_FALSE(r.exactTiming);
    EXPECT_EQ(r.verdict.rfind("Cannot judge: ", 0), 0u) << r.verdict;
    EXPECT_NE(DisplayCheckJson(r).find(R"("stamps":"handover")"), std::string::npos);
  }
  // One hand-over stamp among screen ones spoils the run.
  DisplayCheck mixed(gpu, {1920, 1080});
  for (int i = 0; i < 20; ++i) {
    mixed.Record(i * 16'667, PresentStamp{i * 16'667 + 500, std::nullopt,
                                          i == 7 ? platform::StampKind::Handover
                                                 : platform::StampKind::Screen});
  }
  EXPECT_EQ(mixed.Report().verdict.rfind("Cannot judge: ", 0), 0u);
}

// A compositor at 52 Hz in a 60 Hz mode: its screen stamps' period wins, so
// presents one 52 Hz refresh apart are locked and miss nothing.
TEST(DisplayCheckTest, GoesByTheRefreshTheScreenStampsShow) {
  const PresentPath gpu{"gpu", 60, true};
  struct Case {
    const char* name;
    std::int64_t toldPeriodUs;
    bool counters;
  };
  // The period is either told in the stamp or worked out from a counter that goes up by one per
  // present while the stamps lie 19'231 µs apart. Both must win over the 16'667 µs of the nominal
  // 60 Hz.
  for (const Case c : {Case{"told", 19'231, false}, Case{"counted", 0, true}}) {
    SCOPED_TRACE(c.name);
    DisplayCheck check(gpu, {1920, 1080});
    for (int i = 0; i < 40; ++i) {
      PresentStamp stamp{1'000'000 + i * 19'231, std::nullopt, platform::StampKind::Screen,
                         c.toldPeriodUs};
      if (c.counters) stamp.refresh = 500 + static_cast<std::uint64_t>(i);
      check.Record(stamp.shownUs - 700, stamp);
    }
    const DisplayCheckReport r = check.Report();
    EXPECT_NEAR(r.measuredRefreshHz, 52.0, 0.01);
    EXPECT_TRUE(r.lockedToRetrace);
    EXPECT_EQ(r.missedRefreshes, 0);
    EXPECT_EQ(r.verdict.rfind("Exact", 0), 0u) << r.verdict;
  }
}

TEST(DisplayCheckTest, MeasuresRefreshAndCost) {
  std::vector<Shown> presents = Steady(40, 20'000);
  // One outlier among 40 leaves the median at 500 and sets the worst. It stays below the 20'000 µs
  // period, so no refresh is missed and the verdict is still exact.
  presents[7].costUs = 4'000;
  const DisplayCheckReport r = CheckRun({"gpu", 50, true}, presents, 2);
  EXPECT_EQ(r.presents, 40);
  EXPECT_EQ(r.failedPresents, 2);
  EXPECT_EQ(r.nominalRefreshHz, 50u);
  EXPECT_DOUBLE_EQ(r.measuredRefreshHz, 50.0);
  EXPECT_DOUBLE_EQ(r.presentCostMedianUs, 500);
  EXPECT_DOUBLE_EQ(r.presentCostWorstUs, 4'000);
  const std::string text = DisplayCheckText(r);
  EXPECT_NE(text.find("gpu"), std::string::npos);
  EXPECT_NE(text.find("1920x1080"), std::string::npos);
  EXPECT_NE(text.find("2 not shown"), std::string::npos);
  EXPECT_NE(text.find(r.verdict), std::string::npos);
  const std::string json = DisplayCheckJson(r);
  // Fixes the order of the keys and the number format up to the verdict's first word. Costs turn
  // from microseconds into milliseconds here: 500 is written as 0.5 and 4'000 as 4. The two failed
  // presents are counted apart from the 40 and do not spoil the exact timing.
  EXPECT_EQ(
      json.rfind(
          "{\"presentation\":\"gpu\",\"screen_width\":1920,\"screen_height\":1080,"
          "\"refresh_hz\":50,\"measured_refresh_hz\":50,"
          "\"locked_to_retrace\":true,\"stamps\":\"screen\",\"presents\":40,\"failed_presents\":2,"
          "\"present_cost_median_ms\":0.5,\"present_cost_worst_ms\":4,"
          "\"missed_refreshes\":0,\"exact_timing\":true,\"verdict\":\"Exact: ",
          0),
      0u)
      << json;
  EXPECT_EQ(json.back(), '\n');
}

}  // namespace
}  // namespace varnel::tests
