/*
 * Draws a scrolling list of text rows of fixed height and turns mouse, wheel and key input into
 * scrolling and selection. Changes to rows, selection or scroll position go through RowsChanged,
 * which asks for a repaint unless an update is open. Paint reads that state and ends by copying
 * the finished picture into m_frozen, which it shows again while an update is open. Input scrolls
 * through ScrollTo, which keeps the position in range. Keys move the view but leave the selection
 * alone.
 */
#include "platform/ui/list_box.h"

#include <algorithm>
#include <cstddef>

#include "platform/ui/form.h"

namespace varnel::platform {

namespace {

constexpr int kTopMargin = 2;  // above the first row, inside the frame
constexpr int kRowPitch = ListBox::kRowHeight + ListBox::kRowGap;
constexpr int kTextLeft = 4;
constexpr int kScrollBarWidth = 8;
constexpr int kMinThumbHeight = 12;
constexpr int kWheelRows = 3;  // rows per notch of the wheel
constexpr Colour kFrameColour = kGrey;
constexpr Colour kThumbColour = 0xFFA0A0A0;
// A disabled list keeps its selection visible, in grey, under grey text.
constexpr Colour kDisabledBar = 0xFFD0D0D0;

// The pixels of the canvas's area, in the canvas's own coordinates.
void CopyArea(const Canvas& canvas, Size size, Bitmap& out) {
  out.width = size.width;
  out.height = size.height;
  // Pixels outside the clip keep this 0.
  out.pixels.assign(static_cast<std::size_t>(std::max(0, size.width)) * std::max(0, size.height),
                    0);
  const Bitmap& target = canvas.Target();
  const Rect clip = canvas.Clip();
  for (int y = clip.top; y < clip.Bottom(); ++y) {
    for (int x = clip.left; x < clip.Right(); ++x) {
      // Clip and target share coordinates; subtracting the origin gives the list's own. With
      // origin (10, 20), target pixel (12, 25) lands in column 2 of row 5.
      out.pixels[static_cast<std::size_t>(y - canvas.Origin().y) * size.width +
                 (x - canvas.Origin().x)] =
          target.pixels[static_cast<std::size_t>(y) * target.width + x];
    }
  }
}

}  // namespace

ListBox::ListBox(Form& owner) : Control(owner) {}

void ListBox::AddItem(std::string utf8, void* object) {
  m_rows.push_back({std::move(utf8), object});
  RowsChanged();
}

void ListBox::Clear() {
  m_rows.clear();
  // A top index kept from a longer list could lie past the new rows, and Paint would then draw
  // none.
  m_topIndex = 0;
  RowsChanged();
}

const std::string& ListBox::ItemText(int index) const { return m_rows.at(index).text; }

void* ListBox::ItemObject(int index) const { return m_rows.at(index).object; }

// The index is not range-checked: one that matches no row, such as -1, highlights nothing. The
// view does not scroll to the row and OnClick does not run.
void ListBox::SetItemIndex(int index) {
  m_itemIndex = index;
  RowsChanged();
}

void ListBox::BeginUpdate() { ++m_updateDepth; }

// Updates nest: going from depth 2 to 1 shows nothing, from 1 to 0 repaints once. A call without a
// matching BeginUpdate is ignored.
void ListBox::EndUpdate() {
  if (m_updateDepth == 0) return;
  if (--m_updateDepth == 0) Invalidate();
}

void ListBox::SetTransparent(bool transparent) {
  m_transparent = transparent;
  Invalidate();
}

void ListBox::SetScrollBar(bool scrollBar) {
  m_scrollBar = scrollBar;
  Invalidate();
}

void ListBox::SetTextColour(Colour colour) {
  m_textColour = colour;
  RowsChanged();
}

// Changes to the rows show only while redrawing is not suspended; EndUpdate
// shows them all at once.
void ListBox::RowsChanged() {
  if (m_updateDepth == 0) Invalidate();
}

// The last position still fills the list: three rows more than kVisibleRows give 3, a shorter list
// gives 0.
int ListBox::MaxTopIndex() const { return std::max(0, Count() - kVisibleRows); }

void ListBox::ScrollBy(int rows) { ScrollTo(m_topIndex + rows); }

void ListBox::ScrollTo(int topIndex) {
  topIndex = std::clamp(topIndex, 0, MaxTopIndex());
  if (topIndex == m_topIndex) return;
  m_topIndex = topIndex;
  RowsChanged();
}

bool ListBox::ScrollBarShown() const { return m_scrollBar && Count() > kVisibleRows; }

Rect ListBox::ScrollTrack() const {
  // Keeps the bar inside the one-pixel frame: at width 200 it covers columns 191 to 198.
  return {Bounds().width - 1 - kScrollBarWidth, 1, kScrollBarWidth, Bounds().height - 2};
}

Rect ListBox::ScrollThumb() const {
  const Rect track = ScrollTrack();
  const int count = std::max(1, Count());
  // The thumb's share of the track is the visible share of the rows. On a track of 100, twice the
  // visible rows give 50; twenty times would give 5, raised to 12.
  const int height =
      std::min(track.height, std::max(kMinThumbHeight, track.height * kVisibleRows / count));
  const int maxTop = MaxTopIndex();
  // At the last position the thumb touches the track's bottom. The test avoids dividing by zero
  // when nothing scrolls.
  const int top = maxTop > 0 ? (track.height - height) * m_topIndex / maxTop : 0;
  return {track.left, track.top + top, track.width, height};
}

int ListBox::RowAt(Point local) const {
  if (!Rect{0, 0, Bounds().width, Bounds().height}.Contains(local)) return -1;
  if (ScrollBarShown() && local.x >= ScrollTrack().left) return -1;
  // The margin above the first row belongs to it, each gap to the row above.
  const int row = local.y < kTopMargin ? 0 : (local.y - kTopMargin) / kRowPitch;
  return row < kVisibleRows ? m_topIndex + row : -1;
}

void ListBox::Paint(Canvas& canvas) {
  const Size size{Bounds().width, Bounds().height};
  // A frozen picture of another size would not fit, so after a resize the list is drawn live even
  // during an update.
  if (m_updateDepth > 0 && m_frozen.width == size.width && m_frozen.height == size.height) {
    canvas.DrawBitmap(m_frozen, {0, 0});
    return;
  }
  const Rect area{0, 0, size.width, size.height};
  if (!m_transparent) canvas.FillRect(area, Owner().FormColour());

  const bool scrollBar = ScrollBarShown();
  const int rowWidth = size.width - 2 - (scrollBar ? kScrollBarWidth : 0);
  const int lineHeight = canvas.LineHeight(Font());
  const int textTop = (kRowHeight - lineHeight) / 2;
  for (int k = 0; k < kVisibleRows && m_topIndex + k < Count(); ++k) {
    const int index = m_topIndex + k;
    const Rect row{1, kTopMargin + k * kRowPitch, rowWidth, kRowHeight};
    const bool selected = index == m_itemIndex;
    if (selected) canvas.FillRect(row, Enabled() ? kHighlight : kDisabledBar);
    const Colour colour = !Enabled() ? kGrey : selected ? kHighlightText : m_textColour;
    // Text is placed relative to the row: 3 inside a row that starts at 1 gives 4 in the list.
    Canvas rowCanvas = canvas.Child(row);
    rowCanvas.DrawText(Font(), {kTextLeft - row.left, textTop}, m_rows[index].text, colour);
  }
  if (scrollBar) {
    if (!m_transparent) canvas.FillRect(ScrollTrack(), kButtonFace);
    canvas.FillRect(ScrollThumb(), kThumbColour);
  }
  canvas.FrameRect(area, kFrameColour);
  // Must follow all drawing, or the frozen picture would lack parts.
  CopyArea(canvas, size, m_frozen);
}

void ListBox::MouseDown(Point local, MouseButton button, int clicks) {
  if (!Enabled() || button != MouseButton::Left) return;
  if (ScrollBarShown() && local.x >= ScrollTrack().left) {
    const Rect thumb = ScrollThumb();
    if (local.y < thumb.top) {
      ScrollBy(-kVisibleRows);
    } else if (local.y >= thumb.Bottom()) {
      ScrollBy(kVisibleRows);
    } else {
      // Remembers where the thumb was gripped, so it does not jump under the pointer. Zero or more
      // means a drag is on, -1 that none is.
      m_dragOffset = local.y - thumb.top;
    }
    return;
  }
  const int row = RowAt(local);
  if (row < 0) return;
  // Selects before the handlers run, so they find the new index. A second press calls OnDblClick
  // in place of OnClick.
  SetItemIndex(row);
  if (clicks >= 2) {
    if (OnDblClick) OnDblClick();
  } else if (OnClick) {
    OnClick();
  }
}

void ListBox::MouseUp(Point, MouseButton) { m_dragOffset = -1; }

void ListBox::MouseMove(Point local) {
  if (m_dragOffset < 0 || !Enabled()) return;
  const Rect track = ScrollTrack();
  const int travel = track.height - ScrollThumb().height;
  if (travel <= 0) return;
  const int offset = local.y - m_dragOffset - track.top;
  // Reverses ScrollThumb's placing, with half the travel added to round to the nearest row: offset
  // 12, travel 50 and a maximum of 10 give 145 / 50 = 2. ScrollTo clamps drags beyond either end.
  ScrollTo((offset * MaxTopIndex() + travel / 2) / travel);
}

void ListBox::MouseWheel(int delta) {
  if (!Enabled()) return;
  // A turn away from the user shows the rows above.
  ScrollBy(-delta * kWheelRows);
}

// True means the key was taken, even when the list is already at its end and does not move.
bool ListBox::KeyDown(int key) {
  if (!Enabled()) return false;
  switch (key) {
    case keys::kUp:
      ScrollBy(-1);
      return true;
    case keys::kDown:
      ScrollBy(1);
      return true;
    case keys::kPageUp:
      ScrollBy(-kVisibleRows);
      return true;
    case keys::kPageDown:
      ScrollBy(kVisibleRows);
      return true;
    default:
      return false;
  }
}

}  // namespace varnel::platform
