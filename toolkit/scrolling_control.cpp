/*
 * Turns wheel, key and scroll bar input into changes of one index, the first step shown. All of
 * that input ends in ScrollTo, which clamps the index and calls Scrolled only when it really
 * changes. PressScrollBar starts a drag by setting m_dragOffset, MouseMove follows the pointer
 * while it is not negative, and MouseUp ends the drag.
 */
#include "toolkit/scrolling_control.h"

#include <algorithm>

namespace varnel::toolkit {

using base::Rect;

namespace {

constexpr int kMinThumbHeight = 12;
constexpr int kWheelSteps = 3;  // steps per notch of the wheel
constexpr base::Colour kThumbColour = 0xFFA0A0A0;

}  // namespace

int ScrollingControl::MaxTopIndex() const { return std::max(0, ScrollCount() - ScrollPage()); }

void ScrollingControl::ScrollBy(int steps) { ScrollTo(m_topIndex + steps); }

void ScrollingControl::ScrollTo(int topIndex) {
  topIndex = std::clamp(topIndex, 0, MaxTopIndex());
  if (topIndex == m_topIndex) return;
  m_topIndex = topIndex;
  Scrolled();
}

Rect ScrollingControl::ScrollTrack() const {
  return {Bounds().width - 1 - kScrollBarWidth, 1, kScrollBarWidth, Bounds().height - 2};
}

Rect ScrollingControl::ScrollThumb() const {
  const Rect track = ScrollTrack();
  const int count = std::max(1, ScrollCount());
  // A track of 100 with 10 of 40 steps on a page gives a thumb of 25; with 1000 steps the share
  // would be 1, so the minimum of 12 applies, capped by the track.
  const int height =
      std::min(track.height, std::max(kMinThumbHeight, track.height * ScrollPage() / count));
  const int maxTop = MaxTopIndex();
  const int top = maxTop > 0 ? (track.height - height) * m_topIndex / maxTop : 0;
  return {track.left, track.top + top, track.width, height};
}

bool ScrollingControl::PressScrollBar(base::Point local) {
  if (!ScrollBarShown() || local.x < ScrollTrack().left) return false;
  const Rect thumb = ScrollThumb();
  if (local.y < thumb.top) {
    ScrollBy(-ScrollPage());
  } else if (local.y >= thumb.Bottom()) {
    ScrollBy(ScrollPage());
  } else {
    m_dragOffset = local.y - thumb.top;
  }
  return true;
}

void ScrollingControl::PaintScrollBar(Canvas& canvas, bool transparent) const {
  if (!transparent) canvas.FillRect(ScrollTrack(), base::kButtonFace);
  if (MaxTopIndex() > 0) canvas.FillRect(ScrollThumb(), kThumbColour);
}

void ScrollingControl::MouseUp(base::Point, platform::MouseButton) { m_dragOffset = -1; }

void ScrollingControl::MouseMove(base::Point local) {
  if (m_dragOffset < 0 || !Enabled()) return;
  const Rect track = ScrollTrack();
  const int travel = track.height - ScrollThumb().height;
  if (travel <= 0) return;
  const int offset = local.y - m_dragOffset - track.top;
  // The inverse of ScrollThumb, rounded to the nearest step by adding half the travel: with a
  // travel of 75 and a last index of 30, offset 37 gives (1110 + 37) / 75 = 15. ScrollTo clamps
  // offsets beyond either end.
  ScrollTo((offset * MaxTopIndex() + travel / 2) / travel);
}

void ScrollingControl::MouseWheel(int delta) {
  if (!Enabled()) return;
  // A turn away from the user shows what is above.
  ScrollBy(-delta * kWheelSteps);
}

bool ScrollingControl::KeyDown(int key) {
  if (!Enabled()) return false;
  switch (key) {
    case platform::keys::kUp: ScrollBy(-1); return true;
    case platform::keys::kDown: ScrollBy(1); return true;
    case platform::keys::kPageUp: ScrollBy(-ScrollPage()); return true;
    case platform::keys::kPageDown: ScrollBy(ScrollPage()); return true;
    default: return false;
  }
}

}  // namespace varnel::toolkit
