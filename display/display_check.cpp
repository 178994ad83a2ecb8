/*
 * Judges from recorded presents whether a display can play sessions with exact timing. Record
 * takes one present at a time, in the order shown, and gathers costs, intervals and
 * refresh-counter gaps against the previous stamp. Report reduces these to medians, a refresh
 * period, a lock decision and a count of missed refreshes, and only then has the verdict worded
 * from the finished fields. The text and JSON functions format such a report and measure nothing
 * themselves.
 */
#include "display/display_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "display/json_writer.h"

namespace varnel::display {

namespace {

// Taken by value because nth_element reorders its input. An even count gives the upper of the two
// middle values, not their mean: 10, 20, 30, 40 gives 30.
double Median(std::vector<std::int64_t> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
  return static_cast<double>(values[middle]);
}

// The tests run from the most basic obstacle to the least, and the first that applies decides the
// text. Each later message relies on the earlier tests having passed, so their order matters.
std::string Verdict(const DisplayCheckReport& r) {
  char text[512];
  if (r.presents < 2) {
    return "This display cannot play sessions: its window showed no frames.";
  }
  if (!r.judged) {
    return "Cannot judge: the window system did not tell when the frames reached the screen, "
           "only when they were handed over, and a compositor may show a frame handed over "
           "on time a refresh late or unevenly. Watch the screen, or check without a "
           "compositor.";
  }
  // This is the measured result, not the path's own claim; when the path claimed a lock that the
  // intervals did not bear out, the message says so.
  if (!r.lockedToRetrace) {
    std::snprintf(text, sizeof text,
                  "Not exact: presents are not locked to this display's retrace (%s path%s), "
                  "so they are paced on the clock. Half-periods hold to about a millisecond, "
                  "but on a real screen a frame may tear or land anywhere within a refresh. "
                  "A virtual display has no retrace at all.",
                  r.path.name.c_str(),
                  r.path.lockedToRetrace ? ", which asked for it but was not given it" : "");
    return text;
  }
  if (r.missedRefreshes > 0) {
    std::snprintf(text, sizeof text,
                  "Not exact: presents are locked to the retrace, but %lld refresh(es) were "
                  "missed in %d presents; a busy machine or a slow graphics driver delays "
                  "frames.",
                  static_cast<long long>(r.missedRefreshes), r.presents);
    return text;
  }
  std::snprintf(text, sizeof text,
                "Exact: every present waited for the retrace of this %.1f Hz display and none "
                "missed a refresh. Sessions play with exact timing here.",
                r.measuredRefreshHz);
  return text;
}

}  // namespace

DisplayCheck::DisplayCheck(platform::PresentPath path, base::Size screen)
    : m_path(std::move(path)), m_screen(screen) {}

void DisplayCheck::Record(std::int64_t requestedUs,
                          const std::optional<platform::PresentStamp>& stamp) {
  // A failed present leaves m_last alone, so the next interval spans the gap and can count as
  // missed refreshes.
  if (!stamp) {
    ++m_failed;
    return;
  }
  m_stamps.Record(*stamp);
  // A stamp earlier than its request counts as no cost rather than a negative one.
  m_costsUs.push_back(std::max<std::int64_t>(0, stamp->shownUs - requestedUs));
  if (m_last) {
    m_intervalsUs.push_back(stamp->shownUs - m_last->shownUs);
    if (stamp->refresh && m_last->refresh) {
      // A counter that did not move, or moved back, is no measure.
      if (*stamp->refresh > *m_last->refresh) {
        // Neighbouring refreshes differ by one, so a counter going from 100 to 103 adds 2. Testing
        // for a larger value first keeps the subtraction from going below zero.
        m_missedByCounter += static_cast<std::int64_t>(*stamp->refresh - *m_last->refresh) - 1;
      }
    } else {
      // One pair without counters is enough: Report then drops the counter total and estimates
      // from the intervals.
      m_countersThroughout = false;
    }
  }
  m_last = stamp;
}

DisplayCheckReport DisplayCheck::Report() const {
  DisplayCheckReport r;
  r.path = m_path;
  r.screen = m_screen;
  r.presents = static_cast<int>(m_costsUs.size());
  r.failedPresents = m_failed;
  r.nominalRefreshHz = m_path.refreshHz;
  r.stamps = m_stamps.Kind();
  const double medianIntervalUs = Median(m_intervalsUs);
  // A median interval of 16667 us gives about 60 Hz; the screen's own period, when known, replaces
  // this below.
  if (medianIntervalUs > 0) r.measuredRefreshHz = 1e6 / medianIntervalUs;
  const auto screenPeriodUs =
      r.stamps == platform::StampKind::Screen ? static_cast<double>(m_stamps.RefreshPeriodUs()) : 0;
  if (screenPeriodUs > 0) r.measuredRefreshHz = 1e6 / screenPeriodUs;
  r.presentCostMedianUs = Median(m_costsUs);
  if (!m_costsUs.empty()) {
    r.presentCostWorstUs =
        static_cast<double>(*std::max_element(m_costsUs.begin(), m_costsUs.end()));
  }
  // The period comes from the best source available: the screen's stamps, then the display mode,
  // then the median interval. In the last case the lock test below compares the median with
  // itself, so the path's claim decides.
  const double periodUs = screenPeriodUs > 0     ? screenPeriodUs
                          : m_path.refreshHz > 0 ? 1e6 / m_path.refreshHz
                                                 : medianIntervalUs;
  r.lockedToRetrace = m_path.lockedToRetrace && periodUs > 0 && medianIntervalUs > 0 &&
                      std::abs(medianIntervalUs - periodUs) <= kLockTolerance * periodUs;
  if (!m_path.lockedToRetrace) {
    // Paced on the clock, a frame is due when it is asked for: it missed a
    // refresh for each whole refresh it took to show.
    if (periodUs > 0) {
      for (const std::int64_t cost : m_costsUs) {
        // The cast drops the fraction: a cost of 40000 us at a period of 16667 us is 2.4 refreshes
        // and counts as 2.
        r.missedRefreshes += static_cast<std::int64_t>(static_cast<double>(cost) / periodUs);
      }
    }
  } else if (!m_intervalsUs.empty() && m_countersThroughout) {
    r.missedRefreshes = m_missedByCounter;
  } else if (periodUs > 0) {
    // Locked presents come one refresh apart; a gap of n refreshes missed
    // n - 1.
    for (const std::int64_t interval : m_intervalsUs) {
      // Rounding absorbs jitter: 49000 us at 16667 us is 2.94, taken as 3, so 2 were missed. An
      // interval under half a period rounds to 0, and the clamp keeps its -1 from cancelling a
      // real miss.
      r.missedRefreshes +=
          std::max<std::int64_t>(0, std::llround(static_cast<double>(interval) / periodUs) - 1);
    }
  }
  r.judged = r.stamps == platform::StampKind::Screen;
  r.exactTiming = r.presents >= 2 && r.judged && r.lockedToRetrace && r.missedRefreshes == 0;
  // Must come last, as Verdict reads the fields set above.
  r.verdict = Verdict(r);
  return r;
}

std::string DisplayCheckText(const DisplayCheckReport& r) {
  char text[1024];
  // Output longer than the buffer is cut at its end, where the verdict stands.
  std::snprintf(
      text, sizeof text,
      "screen:            %dx%d\n"
      "present path:      %s\n"
      "refresh:           %u Hz by the display mode, %.2f Hz measured\n"
      "locked to retrace: %s\n"
      "stamps:            %s\n"
      "presents:          %d shown, %d not shown\n"
      "present cost:      %.2f ms median, %.2f ms worst (asked for until shown)\n"
      "missed refreshes:  %lld\n"
      "\n%s\n",
      r.screen.width, r.screen.height, r.path.name.empty() ? "none" : r.path.name.c_str(),
      r.nominalRefreshHz, r.measuredRefreshHz, r.lockedToRetrace ? "yes" : "no",
      r.stamps == platform::StampKind::Screen ? "screen (when the frames were shown)"
                                              : "handover (when the frames were handed over)",
      r.presents, r.failedPresents, r.presentCostMedianUs / 1000, r.presentCostWorstUs / 1000,
      static_cast<long long>(r.missedRefreshes), r.verdict.c_str());
  return text;
}

std::string DisplayCheckJson(const DisplayCheckReport& r) {
  using json::AppendInteger;
  using json::AppendNumber;
  using json::AppendString;
  using json::Field;
  // Three decimals of a millisecond keep whole microseconds: 16667 us is written as 16.667. The
  // measured rate in Hz uses the same precision.
  constexpr int kMicrosecondDecimals = 3;  // times in milliseconds
  std::string out = "{";
  Field(out, "presentation");
  AppendString(out, r.path.name);
  Field(out, "screen_width");
  AppendInteger(out, r.screen.width);
  Field(out, "screen_height");
  AppendInteger(out, r.screen.height);
  Field(out, "refresh_hz");
  AppendInteger(out, r.nominalRefreshHz);
  Field(out, "measured_refresh_hz");
  AppendNumber(out, r.measuredRefreshHz, kMicrosecondDecimals);
  Field(out, "locked_to_retrace");
  out += r.lockedToRetrace ? "true" : "false";
  Field(out, "stamps");
  AppendString(out, platform::StampKindName(r.stamps));
  Field(out, "presents");
  AppendInteger(out, r.presents);
  Field(out, "failed_presents");
  AppendInteger(out, r.failedPresents);
  Field(out, "present_cost_median_ms");
  AppendNumber(out, r.presentCostMedianUs / 1000, kMicrosecondDecimals);
  Field(out, "present_cost_worst_ms");
  AppendNumber(out, r.presentCostWorstUs / 1000, kMicrosecondDecimals);
  Field(out, "missed_refreshes");
  AppendInteger(out, r.missedRefreshes);
  Field(out, "exact_timing");
  out += r.exactTiming ? "true" : "false";
  Field(out, "verdict");
  AppendString(out, r.verdict);
  out += "}\n";
  return out;
}

}  // namespace varnel::display
