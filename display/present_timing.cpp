/*
 * Adds each present to the running sums of its phase and works out a phase's timing from those
 * sums when asked. Record first judges the stamp against its due time, which may move the clock
 * offset, then measures half-periods and cycles with that offset taken off. The offset and the
 * last due and shown times are shared by the three phases, so presents must arrive in shown order
 * across phase changes too.
 */
#include "display/present_timing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace varnel::display {

PresentTiming::PresentTiming(std::int64_t refreshPeriodUs)
    : m_refreshPeriodUs(std::max<std::int64_t>(refreshPeriodUs, 0)) {}

void PresentTiming::SetRefresh(std::int64_t refreshPeriodUs, std::int64_t usualLatenessUs) {
  m_refreshPeriodUs = std::max<std::int64_t>(refreshPeriodUs, 0);
  m_usualLatenessUs = std::max<std::int64_t>(usualLatenessUs, 0);
}

bool PresentTiming::Record(int phase, FrameKind kind, std::int64_t dueUs, std::int64_t shownUs) {
  if (phase < 1 || phase > 3) return false;
  PhaseSums& sums = m_phases[static_cast<std::size_t>(phase - 1)];

  const std::int64_t latenessUs = shownUs - dueUs - m_clockOffsetUs;
  const bool clockStep = latenessUs > kClockStepUs || latenessUs < -kClockStepUs ||
                         (m_anyPresent && shownUs < m_lastShownUs);
  if (clockStep) {
    // Put the present where its due time says after the one before it: as late
    // as that one was, which keeps the lateness measured from here on honest.
    const std::int64_t bridgedUs = m_anyPresent ? m_lastShownUs - m_clockOffsetUs +
                                                      std::max<std::int64_t>(dueUs - m_lastDueUs, 0)
                                                : dueUs;
    // With offset 0, take a present due at 1,000,000 and shown at 1,004,000, then one due at
    // 1,050,000 and shown at 6,054,000. The second is bridged to 1,054,000 and the offset becomes
    // 5,000,000, so its lateness counts as 4,000 again.
    m_clockOffsetUs = shownUs - bridgedUs;
    ++sums.clockSteps;
    sums.halfPeriodBroken = true;
  } else if (latenessUs > m_usualLatenessUs && m_refreshPeriodUs > 0) {
    // Whole periods only: 40,000 late with 5,000 usual and a period of 16,667 leaves 35,000, which
    // adds 2.
    sums.missedRefreshes += (latenessUs - m_usualLatenessUs) / m_refreshPeriodUs;
  }
  m_anyPresent = true;
  m_lastShownUs = shownUs;
  m_lastDueUs = dueUs;

  const std::int64_t bridgedUs = shownUs - m_clockOffsetUs;
  if (sums.presents == 0) {
    sums.firstUs = bridgedUs;
    sums.lastChangeUs = bridgedUs;
    sums.halfPeriodBroken = false;
  } else if (kind != sums.lastKind) {
    if (!sums.halfPeriodBroken) {
      // Welford's running mean and squared deviations: stable over long phases.
      const double halfPeriod = static_cast<double>(bridgedUs - sums.lastChangeUs);
      ++sums.halfPeriods;
      const double delta = halfPeriod - sums.mean;
      sums.mean += delta / sums.halfPeriods;
      sums.squares += delta * (halfPeriod - sums.mean);
    }
    // Only a change of kind clears the flag, so a repeated frame after a step does not bring the
    // spoiled half-period back in.
    sums.halfPeriodBroken = false;
    sums.lastChangeUs = bridgedUs;
    if (kind == FrameKind::Dark) ++sums.cycles;
  }
  sums.lastUs = bridgedUs;
  sums.lastKind = kind;
  ++sums.presents;
  return true;
}

PhaseTiming PresentTiming::Phase(int phase) const {
  PhaseTiming timing;
  if (phase < 1 || phase > 3) return timing;
  const PhaseSums& sums = m_phases[static_cast<std::size_t>(phase - 1)];
  if (m_refreshPeriodUs > 0) timing.missedRefreshes = sums.missedRefreshes;
  if (sums.presents == 0) return timing;

  timing.presents = sums.presents;
  timing.cycles = sums.cycles;
  timing.clockSteps = sums.clockSteps;
  timing.halfPeriods = sums.halfPeriods;
  if (sums.halfPeriods > 0) {
    timing.halfPeriodMeanUs = sums.mean;
    timing.halfPeriodStdDevUs = std::sqrt(sums.squares / sums.halfPeriods);
  }
  // The phase ends where the next phase shown begins.
  std::int64_t endUs = sums.lastUs + std::llround(timing.halfPeriodMeanUs);
  // The array counts from 0, so index `phase` is already the phase after this one; phases without
  // presents are passed over.
  for (std::size_t next = static_cast<std::size_t>(phase); next < m_phases.size(); ++next) {
    if (m_phases[next].presents > 0) {
      endUs = m_phases[next].firstUs;
      break;
    }
  }
  timing.measuredDurationUs = endUs - sums.firstUs;
  return timing;
}

}  // namespace varnel::display
