#include "toolkit/list_box.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/form.h"

namespace varnel::toolkit {

using base::Colour;
using base::Rect;

namespace {

constexpr int kTopMargin = 2;  // above the first row, inside the frame
constexpr int kRowPitch = ListBox::kRowHeight + ListBox::kRowGap;
constexpr int kTextLeft = 4;
constexpr Colour kFrameColour = base::kGrey;
// A disabled list keeps its selection visible, in grey, under grey text.
constexpr Colour kDisabledBar = 0xFFD0D0D0;

}  // namespace

ListBox::ListBox(Form& owner) : ScrollingControl(owner) {}

void ListBox::AddItem(std::string utf8, void* object) {
  m_rows.push_back({std::move(utf8), object});
  RowsChanged();
}

void ListBox::Clear() {
  m_rows.clear();
  ResetScroll();
  RowsChanged();
}

const std::string& ListBox::ItemText(int index) const { return m_rows.at(index).text; }

void* ListBox::ItemObject(int index) const { return m_rows.at(index).object; }

void ListBox::SetItemIndex(int index) {
  m_itemIndex = index;
  RowsChanged();
}

void ListBox::BeginUpdate() { ++m_updateDepth; }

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

bool ListBox::ScrollBarShown() const { return m_scrollBar && Count() > kVisibleRows; }

int ListBox::RowAt(base::Point local) const {
  if (!Rect{0, 0, Bounds().width, Bounds().height}.Contains(local)) return -1;
  if (ScrollBarShown() && local.x >= ScrollTrack().left) return -1;
  // The margin above the first row belongs to it, each gap to the row above.
  const int row = local.y < kTopMargin ? 0 : (local.y - kTopMargin) / kRowPitch;
  return row < kVisibleRows ? TopIndex() + row : -1;
}

void ListBox::Paint(Canvas& canvas) {
  const base::Size size{Bounds().width, Bounds().height};
  if (m_updateDepth > 0 && m_frozen.width == size.width * canvas.Scale() &&
      m_frozen.height == size.height * canvas.Scale()) {
    canvas.DrawCopy(m_frozen, {0, 0});
    return;
  }
  const Rect area{0, 0, size.width, size.height};
  if (!m_transparent) canvas.FillRect(area, Owner().FormColour());

  const bool scrollBar = ScrollBarShown();
  const bool focused = Owner().FocusedControl() == this;
  // Inside the frame; narrowed to the selected row when it is shown.
  Rect focusMark{1, 1, size.width - 2, size.height - 2};
  const int rowWidth = size.width - 2 - (scrollBar ? kScrollBarWidth : 0);
  const int lineHeight = canvas.LineHeight(Font());
  const int textTop = (kRowHeight - lineHeight) / 2;
  for (int k = 0; k < kVisibleRows && TopIndex() + k < Count(); ++k) {
    const int index = TopIndex() + k;
    const Rect row{1, kTopMargin + k * kRowPitch, rowWidth, kRowHeight};
    const bool selected = index == m_itemIndex;
    if (selected) canvas.FillRect(row, Enabled() ? base::kHighlight : kDisabledBar);
    if (selected && focused) focusMark = row;
    const Colour colour = !Enabled() ? base::kGrey : selected ? base::kHighlightText : m_textColour;
    Canvas rowCanvas = canvas.Child(row);
    rowCanvas.DrawText(Font(), {kTextLeft - row.left, textTop}, m_rows[index].text, colour);
  }
  if (scrollBar) PaintScrollBar(canvas, m_transparent);
  canvas.FrameRect(area, kFrameColour);
  // Black and white dots show on the skin's light and dark parts alike.
  if (focused) canvas.DotFrameRect(focusMark, base::kBlack, base::kWhite);
  m_frozen = canvas.CopyOut(size);
}

void ListBox::MouseDown(base::Point local, platform::MouseButton button, int clicks) {
  if (!Enabled() || button != platform::MouseButton::Left) return;
  if (PressScrollBar(local)) return;
  const int row = RowAt(local);
  if (row >= 0) ClickRow(row, clicks >= 2);
}

// The keys reach the handlers through the same path as the mouse, so that a
// row chosen either way is acted on alike.
bool ListBox::KeyDown(int key) {
  if (!Enabled()) return false;
  if (key == platform::keys::kReturn) {
    if (m_itemIndex >= 0 && m_itemIndex < Count()) ClickRow(m_itemIndex, true);
    return true;
  }
  const int row = RowForKey(key);
  if (row < 0) return false;
  if (Count() == 0) return true;
  // Scrolled first, so that the handler sees the row in view; a key that
  // keeps the row (Up on the first) only brings it back into view.
  if (row < TopIndex()) {
    ScrollTo(row);
  } else if (row >= TopIndex() + kVisibleRows) {
    ScrollTo(row - kVisibleRows + 1);
  }
  if (row != m_itemIndex) ClickRow(row, false);
  return true;
}

// From no selection the keys count from just above the first row, from a
// position past the last row as from just below it; a page keeps one row of
// the last view in the next.
int ListBox::RowForKey(int key) const {
  const int last = Count() - 1;
  const int from = std::min(m_itemIndex, Count());
  const int page = kVisibleRows - 1;
  int row = 0;
  switch (key) {
    case platform::keys::kUp: row = from - 1; break;
    case platform::keys::kDown: row = from + 1; break;
    case platform::keys::kPageUp: row = from - page; break;
    case platform::keys::kPageDown: row = from + page; break;
    case platform::keys::kHome: row = 0; break;
    case platform::keys::kEnd: row = last; break;
    default: return -1;
  }
  return std::clamp(row, 0, std::max(0, last));
}

// A press that moves the selection is a click on the new row first, also
// when the window system counts it as the second of a double click (two
// quick presses either side of a row's border): what the click handler shows
// then always belongs to the highlighted row.
void ListBox::ClickRow(int row, bool doubleClick) {
  const bool moved = row != m_itemIndex;
  SetItemIndex(row);
  if ((moved || !doubleClick) && OnClick) OnClick();
  if (doubleClick && OnDblClick) OnDblClick();
}

}  // namespace varnel::toolkit
