#pragma once
// The check of a display before the first session: a run of presents, each
// asked for as soon as the one before has returned, tells the refresh period,
// whether presents wait for the display's retrace, what a present costs and
// whether refreshes are missed; from that a plain verdict on whether the
// display can play sessions with exact timing.
//
// Exact timing needs presents locked to the retrace: the presenter must say
// it waits for the retrace, and the presents must come one refresh apart
// (within kLockTolerance of the nominal period). A presenter paced on the
// clock keeps half-periods to about a millisecond, but on a real screen a
// frame change may then tear or land anywhere within a refresh.
//
// The stamps must be screen times (the compositor's or server's word on when
// each frame was shown): from hand-over times the check cannot judge, since
// under a compositor a frame handed over on time may still appear a refresh
// late or unevenly. The refresh rate measured and the lock go by the period
// the screen stamps show, where they show one, rather than the mode's.
//
// Missed refreshes: a locked present missed those its retrace counter (or
// else its gap to the present before) skipped; a present paced on the clock
// is due when asked for and missed one for each whole refresh it took.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "display/stamp_summary.h"
#include "platform/present_stamp.h"

namespace varnel::display {

inline constexpr double kLockTolerance = 0.15;

struct DisplayCheckReport {
  platform::PresentPath path;
  // The window's size, which the frames are scaled to.
  base::Size screen;
  int presents = 0;
  // From the display's mode; 0 when unknown.
  std::uint32_t nominalRefreshHz = 0;
  // From the median interval between the presents' stamps; 0 when fewer
  // than two presents were shown.
  double measuredRefreshHz = 0;
  bool lockedToRetrace = false;
  // Screen when every present's stamp was a screen time.
  platform::StampKind stamps = platform::StampKind::Handover;
  // From asking for a present to its stamp, in microseconds.
  double presentCostMedianUs = 0;
  double presentCostWorstUs = 0;
  std::int64_t missedRefreshes = 0;
  int failedPresents = 0;
  bool exactTiming = false;
  // False when the stamps were hand-over times: the verdict then says
  // "Cannot judge" and why.
  bool judged = false;
  std::string verdict;
};

class DisplayCheck {
 public:
  DisplayCheck(platform::PresentPath path, base::Size screen);

  // One present asked for at requestedUs; `stamp` is its answer (none when
  // it was not shown). Times on the steady clock of the stamps.
  void Record(std::int64_t requestedUs, const std::optional<platform::PresentStamp>& stamp);

  DisplayCheckReport Report() const;

 private:
  platform::PresentPath m_path;
  base::Size m_screen;
  int m_failed = 0;
  std::vector<std::int64_t> m_costsUs;
  std::vector<std::int64_t> m_intervalsUs;
  std::int64_t m_missedByCounter = 0;
  bool m_countersThroughout = true;
  std::optional<platform::PresentStamp> m_last;
  StampSummary m_stamps;
};

// The report as text lines for a person, and as one JSON object (with a
// line break) for programs.
std::string DisplayCheckText(const DisplayCheckReport& report);
std::string DisplayCheckJson(const DisplayCheckReport& report);

}  // namespace varnel::display
