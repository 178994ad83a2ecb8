#pragma once
// The flat list box: rows of text, each with an associated object, a selected
// index, and a transparent mode that shows the form's picture behind the rows.
//
// The selected index starts at -1, is not reset when the rows are emptied and
// may point past the last row: a click on an empty row below the last item
// selects that row position. The wheel scrolls the visible rows without
// changing the selection. With the keyboard focus, a dotted frame marks the
// selected row (the whole list when that row is not shown); Up, Down, Home,
// End, Page Up and Page Down select a row, scroll it into view and then act as
// a click on it; Return acts as a double click on the selected row.

#include <functional>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "toolkit/scrolling_control.h"

namespace varnel::toolkit {

class ListBox : public ScrollingControl {
 public:
  static constexpr int kVisibleRows = 17;
  static constexpr int kRowHeight = 17;
  static constexpr int kRowGap = 2;

  explicit ListBox(Form& owner);

  int Count() const { return static_cast<int>(m_rows.size()); }
  void AddItem(std::string utf8, void* object);
  // Removes every row; the selected index keeps its value.
  void Clear();
  const std::string& ItemText(int index) const;
  void* ItemObject(int index) const;

  int ItemIndex() const { return m_itemIndex; }
  // Any value is kept, also one past the last row; the list is redrawn.
  void SetItemIndex(int index);

  // Suspends and resumes redrawing of the rows (calls nest).
  void BeginUpdate();
  void EndUpdate();

  void SetTransparent(bool transparent);
  // A slim vertical bar at the right, shown while more rows than fit.
  void SetScrollBar(bool scrollBar);
  void SetTextColour(base::Colour colour);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  void Paint(Canvas& canvas) override;
  void MouseDown(base::Point local, platform::MouseButton button, int clicks) override;
  bool KeyDown(int key) override;
  bool CanFocus() const override { return true; }

  // The row position (not clamped to the rows) under a point, or -1.
  int RowAt(base::Point local) const;
  // Whether the scroll bar is shown: switched on and more rows than fit.
  bool ScrollBarShown() const override;

 private:
  struct Row {
    std::string text;
    void* object;
  };
  int ScrollCount() const override { return Count(); }
  int ScrollPage() const override { return kVisibleRows; }
  void Scrolled() override { RowsChanged(); }
  void RowsChanged();
  // What a click (or the second press of a double click) on the row does.
  void ClickRow(int row, bool doubleClick);
  // The row a navigation key selects, or -1 for a key that is not one.
  int RowForKey(int key) const;

  std::vector<Row> m_rows;
  int m_itemIndex = -1;
  int m_updateDepth = 0;
  bool m_transparent = false;
  bool m_scrollBar = false;
  base::Colour m_textColour = base::kBlack;
  // The last picture drawn, shown unchanged while redrawing is suspended.
  base::Bitmap m_frozen;
};

}  // namespace varnel::toolkit
