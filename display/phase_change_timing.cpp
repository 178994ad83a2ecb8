#include "display/phase_change_timing.h"

namespace varnel::display {

void PhaseChangeTiming::Record(int phase, FrameKind kind, std::int64_t dueUs,
                               std::int64_t shownUs) {
  if (phase > m_phase && phase <= 3) {
    // The new phase's first frame: the change is measured from the frame
    // that was on the screen before it.
    m_open.reset();
    if (m_last) m_open = Open{m_phase, phase, *m_last};
    m_phase = phase;
  }
  if (m_open) {
    if (phase != m_open->to) {
      // Left (a fade, the end) before the picture changed: nothing to measure.
      m_open.reset();
    } else if (kind != m_open->before.kind) {
      m_changes.push_back({m_open->from, m_open->to, m_open->before.kind,
                           dueUs - m_open->before.dueUs, shownUs - m_open->before.shownUs});
      m_open.reset();
    }
  }
  m_last = Shown{kind, dueUs, shownUs};
}

}  // namespace varnel::display
