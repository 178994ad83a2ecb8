/*
 * Folds present stamps into two counts, the last told period and the ends of a counted run; period
 * and rate are worked out from these on request. One stamp that is not a screen time turns Kind to
 * Handover for good, yet leaves the period untouched.
 */
#include "display/stamp_summary.h"

#include <algorithm>

namespace varnel::display {

using platform::StampKind;

void StampSummary::Record(const platform::PresentStamp& stamp) {
  ++m_stamps;
  if (stamp.kind != StampKind::Screen) return;
  ++m_screen;
  if (stamp.refreshPeriodUs > 0) m_toldUs = stamp.refreshPeriodUs;
  if (!stamp.refresh) return;
  // Only stamps with a counter get this far, so both ends can be dereferenced wherever they are
  // set.
  if (!m_firstCounted) m_firstCounted = stamp;
  // A counter that went back started again: count from there.
  if (*stamp.refresh < *m_firstCounted->refresh) m_firstCounted = stamp;
  m_lastCounted = stamp;
}

StampKind StampSummary::Kind() const {
  return m_stamps > 0 && m_screen == m_stamps ? StampKind::Screen : StampKind::Handover;
}

std::int64_t StampSummary::RefreshPeriodUs() const {
  if (m_toldUs > 0) return m_toldUs;
  if (!m_firstCounted || !m_lastCounted || *m_lastCounted->refresh <= *m_firstCounted->refresh) {
    return 0;
  }
  const auto refreshes =
      static_cast<std::int64_t>(*m_lastCounted->refresh - *m_firstCounted->refresh);
  const std::int64_t spanUs = m_lastCounted->shownUs - m_firstCounted->shownUs;
  // Rounds to the nearest microsecond: 50,000 over 3 refreshes gives 50,001 / 3 = 16,667. The
  // check above keeps the divisor at least 1.
  return spanUs > 0 ? (spanUs + refreshes / 2) / refreshes : 0;
}

double StampSummary::RefreshHz() const {
  const std::int64_t periodUs = RefreshPeriodUs();
  return periodUs > 0 ? 1e6 / static_cast<double>(periodUs) : 0;
}

std::int64_t LastFrameHoldUs(const std::optional<platform::PresentStamp>& last,
                             std::int64_t periodUs, std::int64_t nowUs) {
  if (!last || last->kind == StampKind::Screen) return 0;
  const std::int64_t refreshUs = periodUs > 0 ? periodUs : kUnknownRefreshUs;
  return std::max<std::int64_t>(0, last->shownUs + refreshUs - nowUs);
}

}  // namespace varnel::display
