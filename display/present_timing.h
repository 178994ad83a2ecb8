#pragma once
// The timing of a session's presents as they reached the screen: per phase,
// how long it lasted, the flicker cycles shown, the half-periods between frame
// changes and the refreshes missed. It is fed one stamp per present and does
// its sums as it goes, so a long session costs no memory.
//
// All times are in microseconds. Due times come from a steady clock; shown
// times must be on the same clock (converted to it where the system reports
// them on another), or every present looks like a clock step.
//
// Clock steps. A present shown more than kClockStepUs after (or before) its
// due time, or shown before the previous present, is taken as a step of the
// clock rather than as lateness: it counts as a clock step, not as missed
// refreshes, and the half-period that spans it is left out of the
// statistics. From then on lateness is measured against the stepped clock
// (the step present is assumed as late as the one before it, and paced as it
// was due), so a clock that stays stepped costs one step, not one per
// present. A real stall of more than a second also counts as a step (and the
// catch-up after it as another).
//
// Threads: a plain class. The caller serialises Record and the readers (for
// example by reading only after the presents have stopped, or under a mutex).

#include <array>
#include <cstdint>
#include <optional>

namespace varnel::display {

enum class FrameKind : std::uint8_t { Figure, Dark };

// Beyond this, a present's lateness is a clock step, not missed refreshes.
inline constexpr std::int64_t kClockStepUs = 1'000'000;

struct PhaseTiming {
  int presents = 0;
  // From the phase's first present to the next phase's first present; for the
  // last phase that was shown, to its last present plus its mean half-period
  // (the last frame stays up for about one half-period). Steps of the clock
  // are bridged: across one, the presents are taken as paced as they were due.
  std::int64_t measuredDurationUs = 0;
  // Dark frames shown right after a figure frame.
  int cycles = 0;
  // Times between consecutive changes of the frame kind in this phase.
  int halfPeriods = 0;
  double halfPeriodMeanUs = 0;
  // Of the half-periods measured, not an estimate for a larger population.
  double halfPeriodStdDevUs = 0;
  // Empty when the refresh period is unknown.
  std::optional<std::int64_t> missedRefreshes;
  int clockSteps = 0;
};

class PresentTiming {
 public:
  // refreshPeriodUs: the display's refresh period; 0 when unknown.
  explicit PresentTiming(std::int64_t refreshPeriodUs);

  // Before the first present of a phase: the refresh period the stamps
  // showed (0: unknown), and the lateness every present has by the way it
  // reaches the screen (a compositor shows a frame at its next repaint, not
  // when it was handed over), which missed refreshes are counted beyond.
  void SetRefresh(std::int64_t refreshPeriodUs, std::int64_t usualLatenessUs);

  // One present of `phase` (1..3; any other is ignored and false returned),
  // in the order they were shown.
  bool Record(int phase, FrameKind kind, std::int64_t dueUs, std::int64_t shownUs);

  // The timing of phase 1..3 (an empty one for a phase not shown).
  PhaseTiming Phase(int phase) const;

 private:
  struct PhaseSums {
    int presents = 0;
    int cycles = 0;
    int clockSteps = 0;
    std::int64_t missedRefreshes = 0;
    // On the bridged timeline (shown time minus the clock offset).
    std::int64_t firstUs = 0;
    std::int64_t lastUs = 0;
    // Running mean and sum of squared deviations of the half-periods.
    int halfPeriods = 0;
    double mean = 0;
    double squares = 0;
    std::int64_t lastChangeUs = 0;
    bool halfPeriodBroken = false;
    FrameKind lastKind = FrameKind::Figure;
  };

  std::int64_t m_refreshPeriodUs;
  std::int64_t m_usualLatenessUs = 0;
  std::array<PhaseSums, 3> m_phases{};
  bool m_anyPresent = false;
  std::int64_t m_lastShownUs = 0;
  std::int64_t m_lastDueUs = 0;
  // Shown time minus this is the bridged timeline; moved at every clock step.
  std::int64_t m_clockOffsetUs = 0;
};

}  // namespace varnel::display
