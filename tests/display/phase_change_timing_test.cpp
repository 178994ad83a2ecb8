// The phase changes measured from hand-made present tables: which frames a
// change spans, and which sessions leave one unmeasured. The engine's tests
// play whole sessions into it.

#include "display/phase_change_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::tests {

using display::FrameKind;
using display::PhaseChange;
using display::PhaseChangeTiming;
namespace {

// Short names for the tables below, where the kind decides when a picture has changed.
constexpr FrameKind D = FrameKind::Dark;
constexpr FrameKind F = FrameKind::Figure;

struct Present {
  int phase;  // 0 between phases
  FrameKind kind;
  std::int64_t dueUs;
  std::int64_t shownUs;
};

// A change runs from the last frame before a phase to the first frame in it of another kind, and
// carries that earlier frame's kind. In the first case phase 2 ends dark at 5000 and phase 3 opens
// dark at 7000, which changes nothing; the figure at 9000 does. The due gap is 9000 - 5000 = 4000
// and the shown gap 9013 - 5010 = 4003.
TEST(PhaseChangeTimingTest, EachChangeSpansTheFramesAroundIt) {
  const struct {
    const char* what;
    std::vector<Present> presents;
    // Phase left, phase entered, kind before the change, then the due and shown gaps. Fade frames
    // carry phase 0, yet the change still names the phase before them.
    std::vector<PhaseChange> changes;
  } cases[] = {
      {"phase 2 opens with a figure, phase 3 with a second dark frame",
       {{1, F, 1000, 1010},
        {1, D, 2000, 2012},
        {2, F, 4000, 4011},
        {2, D, 5000, 5010},
        {3, D, 7000, 7010},
        {3, F, 9000, 9013}},
       {{1, 2, D, 2000, 1999}, {2, 3, D, 4000, 4003}}},
      {"from the warm-up's last black frame to the first figure",
       {{0, D, 0, 5}, {0, D, 100, 104}, {1, D, 300, 310}, {1, F, 500, 510}},
       {{0, 1, D, 400, 406}}},
      {"from a fade's last frame: phase 2's first figure changes nothing",
       {{1, D, 0, 10},
        {0, F, 100, 110},
        {0, F, 116, 127},
        {2, F, 316, 327},
        {2, D, 516, 526},
        {0, F, 600, 610},
        {3, D, 850, 861}},
       {{1, 2, F, 400, 399}, {2, 3, F, 250, 251}}},
      {"a frame not shown (lost device) is not counted: the change spans more",
       {{1, D, 0, 10}, {2, F, 400, 410}},
       {{1, 2, D, 400, 400}}},
      {"a phase that ends before its picture changes is not a change",
       {{1, D, 0, 10}, {2, F, 200, 210}, {2, D, 400, 410}, {3, D, 600, 610}, {0, F, 620, 630}},
       {{1, 2, D, 200, 200}}},
      {"a session stopped before its first figure", {{0, D, 0, 5}, {1, D, 300, 310}}, {}},
      {"no frame before the phase: nothing to measure from", {{1, D, 0, 10}, {1, F, 100, 110}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so no frame of an earlier session can serve as a starting point.
    PhaseChangeTiming timing;
    for (const Present& p : c.presents) timing.Record(p.phase, p.kind, p.dueUs, p.shownUs);
    EXPECT_EQ(timing.Changes(), c.changes);
  }
}

}  // namespace
}  // namespace varnel::tests
