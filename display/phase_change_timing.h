#pragma once
// How long the screen kept its picture across each change of phase, as the
// presents reached it, against the time due: from the last frame before the
// phase (the dark frame of the tick that ended the phase before, the last
// frame of a fade, or of the warm-up) to the new phase's first frame of
// another kind. Phase 2 opens with a figure frame one period after the end
// of phase 1; phase 3 opens with a second dark frame, so its figure comes
// two periods after the end of phase 2. The statistics of each phase start
// afresh, so these are the only figures that show a late phase change.
//
// Threads: a plain class, serialised by its caller as PresentTiming is.

#include <cstdint>
#include <optional>
#include <vector>

#include "display/present_timing.h"

namespace varnel::display {

struct PhaseChange {
  int from = 0;  // 0: the warm-up (with the first fade-in)
  int to = 0;
  FrameKind kind = FrameKind::Dark;  // what the screen showed across the change
  std::int64_t dueUs = 0;            // between the two frames' due times
  std::int64_t shownUs = 0;          // between their present stamps

  bool operator==(const PhaseChange&) const = default;
};

class PhaseChangeTiming {
 public:
  // Every present shown, in order: `phase` 1..3 for a phase's frames, 0 for
  // those between phases (warm-up, fades).
  void Record(int phase, FrameKind kind, std::int64_t dueUs, std::int64_t shownUs);

  // The changes whose new frame has been shown, in order.
  const std::vector<PhaseChange>& Changes() const { return m_changes; }

 private:
  struct Shown {
    FrameKind kind;
    std::int64_t dueUs;
    std::int64_t shownUs;
  };
  struct Open {
    int from;
    int to;
    Shown before;
  };

  std::vector<PhaseChange> m_changes;
  std::optional<Shown> m_last;
  std::optional<Open> m_open;
  int m_phase = 0;  // the phase of the last phase frame
};

}  // namespace varnel::display
