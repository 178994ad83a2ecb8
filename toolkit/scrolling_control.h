#pragma once
// A control whose content scrolls vertically by whole steps (rows, lines),
// with the slim flat bar of the flat controls at its right edge: a press on
// the track above or below the thumb pages, the thumb can be dragged, the
// wheel and the arrow and page keys scroll.

#include "toolkit/control.h"

namespace varnel::toolkit {

class ScrollingControl : public Control {
 public:
  static constexpr int kScrollBarWidth = 8;

  // The first step shown.
  int TopIndex() const { return m_topIndex; }
  // Whether the bar is drawn and takes presses.
  virtual bool ScrollBarShown() const = 0;

  void MouseUp(base::Point local, platform::MouseButton button) override;
  void MouseMove(base::Point local) override;
  void MouseWheel(int delta) override;
  // Up, Down, Page Up and Page Down.
  bool KeyDown(int key) override;

 protected:
  using Control::Control;

  // Steps in all, and how many fit at once (a page).
  virtual int ScrollCount() const = 0;
  virtual int ScrollPage() const = 0;
  // After the top step changed.
  virtual void Scrolled() { Invalidate(); }

  int MaxTopIndex() const;
  void ScrollBy(int steps);
  void ScrollTo(int topIndex);
  // Back to the first step without redrawing (the content was replaced).
  void ResetScroll() { m_topIndex = 0; }

  base::Rect ScrollTrack() const;
  base::Rect ScrollThumb() const;
  // A left press at `local`: when it is on the shown bar, pages or grabs the
  // thumb and returns true.
  bool PressScrollBar(base::Point local);
  // The track (filled unless `transparent`) and, when there is anything to
  // scroll, the thumb.
  void PaintScrollBar(Canvas& canvas, bool transparent) const;

 private:
  int m_topIndex = 0;
  // Where the thumb was grabbed, while it is dragged; -1 otherwise.
  int m_dragOffset = -1;
};

}  // namespace varnel::toolkit
