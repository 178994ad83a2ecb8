/*
 * Shows read-only lines of text as rows in a framed, scrolling area. The lines as added are kept
 * apart from the rows laid out from them: changes to text, wrapping or scroll bar mark the rows
 * stale, and Rows() rebuilds them when painting or scrolling next asks. The row count and page
 * size given to the scrolling base come from the same layout.
 */
#include "toolkit/memo.h"

#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/text_layout.h"

namespace varnel::toolkit {

using base::Colour;

namespace {

constexpr int kMarginX = 3;  // between the frame and the text
constexpr int kMarginY = 2;
constexpr Colour kFrameColour = base::kGrey;

}  // namespace

Memo::Memo(Form& owner) : ScrollingControl(owner) {}

void Memo::Clear() {
  m_lines.clear();
  ResetScroll();
  TextChanged();
}

void Memo::AddLine(std::string_view utf8) {
  for (std::string& line : SplitLines(utf8)) m_lines.push_back(std::move(line));
  TextChanged();
}

void Memo::SetWordWrap(bool wordWrap) {
  if (wordWrap == m_wordWrap) return;
  m_wordWrap = wordWrap;
  TextChanged();
}

void Memo::SetScrollBar(bool scrollBar) {
  if (scrollBar == m_scrollBar) return;
  m_scrollBar = scrollBar;
  TextChanged();  // the bar takes its width from the text
}

void Memo::SetColour(Colour colour) {
  m_colour = colour;
  Invalidate();
}

void Memo::SetTextColour(Colour colour) {
  m_textColour = colour;
  Invalidate();
}

void Memo::TextChanged() {
  // The old rows stay in m_rows until Rows() is next called, so a run of AddLine calls without a
  // query between them costs one layout.
  m_rowsValid = false;
  Invalidate();
}

std::shared_ptr<const platform::Font> Memo::TextFont() const {
  return Owner().App().System().Fonts().Get(Font());
}

int Memo::TextWidth() const {
  // The frame takes one pixel each side: a width of 200 without the bar leaves 200 - 2 - 6 = 192.
  return Bounds().width - 2 - 2 * kMarginX - (m_scrollBar ? kScrollBarWidth : 0);
}

const std::vector<std::string>& Memo::Rows() const {
  // Width and font are compared here because a change of bounds or font does not pass through
  // TextChanged. The returned reference is to the cache, so a later rebuild replaces its contents.
  if (m_rowsValid && m_rowsWidth == TextWidth() && m_rowsFont == Font()) return m_rows;
  m_rows.clear();
  m_rowsWidth = TextWidth();
  m_rowsFont = Font();
  if (m_wordWrap) {
    const auto font = TextFont();
    for (const std::string& line : m_lines) {
      for (std::string& row : LayoutLines(*font, line, m_rowsWidth, true, true)) {
        m_rows.push_back(std::move(row));
      }
    }
  } else {
    m_rows = m_lines;
  }
  m_rowsValid = true;
  return m_rows;
}

int Memo::VisibleRows() const {
  // Only whole rows count: height 100 with line height 13 gives 94 / 13 = 7. The minimum of 1
  // keeps a very low box showing and paging by a row.
  return std::max(1, (Bounds().height - 2 - 2 * kMarginY) / TextFont()->LineHeight());
}

void Memo::Paint(Canvas& canvas) {
  const base::Rect area{0, 0, Bounds().width, Bounds().height};
  canvas.FillRect(area, m_colour);
  const std::vector<std::string>& rows = Rows();
  const int lineHeight = canvas.LineHeight(Font());
  const base::Rect text{1 + kMarginX, 1 + kMarginY, TextWidth(), area.height - 2 - 2 * kMarginY};
  Canvas textCanvas = canvas.Child(text);
  const Colour colour = Enabled() ? m_textColour : base::kGrey;
  // A top left behind by a narrower or shorter text is not shown past the end.
  const int top = std::min(TopIndex(), MaxTopIndex());
  for (int k = 0; k < VisibleRows() && top + k < static_cast<int>(rows.size()); ++k) {
    textCanvas.DrawText(Font(), {0, k * lineHeight}, rows[static_cast<std::size_t>(top + k)],
                        colour);
  }
  if (m_scrollBar) PaintScrollBar(canvas, false);
  // Drawn last, so that neither the background nor the scroll bar covers the frame.
  canvas.FrameRect(area, kFrameColour);
}

void Memo::MouseDown(base::Point local, platform::MouseButton button, int) {
  if (!Enabled() || button != platform::MouseButton::Left) return;
  // The result is not needed, since a press on the text does nothing.
  PressScrollBar(local);
}

bool Memo::KeyDown(int key) {
  if (!Enabled()) return false;
  if (key == platform::keys::kHome) {
    ScrollTo(0);
    return true;
  }
  if (key == platform::keys::kEnd) {
    ScrollTo(MaxTopIndex());
    return true;
  }
  return ScrollingControl::KeyDown(key);
}

}  // namespace varnel::toolkit
