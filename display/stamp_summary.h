#pragma once
// What a run of present stamps tells about the screen: whether they were all
// times the screen showed the frames (rather than hand-over times), and the
// refresh period those screen times show. The refresh rate a display's mode
// gives is not always the one a compositor shows frames at (a nested one may
// run at 52 Hz in a 60 Hz mode), so where the stamps tell it, they win.

#include <cstdint>
#include <optional>

#include "platform/present_stamp.h"

namespace varnel::display {

class StampSummary {
 public:
  void Record(const platform::PresentStamp& stamp);

  int Stamps() const { return m_stamps; }
  // Screen when there were stamps and every one was a screen time.
  platform::StampKind Kind() const;
  // From the screen stamps: the period the compositor told last, else the
  // time from the first to the last stamp with a retrace counter over the
  // refreshes counted between them; 0 when they tell none.
  std::int64_t RefreshPeriodUs() const;
  // The same as a rate; 0 when unknown.
  double RefreshHz() const;

 private:
  int m_stamps = 0;
  int m_screen = 0;
  std::int64_t m_toldUs = 0;
  std::optional<platform::PresentStamp> m_firstCounted;
  std::optional<platform::PresentStamp> m_lastCounted;
};

// A refresh of a display that tells no rate (60 Hz).
inline constexpr std::int64_t kUnknownRefreshUs = 16'667;

// How long, from nowUs, the window must stay before it goes so that its last
// frame is seen: a frame only handed over shows at the compositor's next
// repaint, so it stays one refresh (periodUs; 0: unknown) after its stamp;
// one the screen stamped is shown already.
std::int64_t LastFrameHoldUs(const std::optional<platform::PresentStamp>& last,
                             std::int64_t periodUs, std::int64_t nowUs);

}  // namespace varnel::display
