/*
 * Exercises a ListBox on a shown form through its own methods, queued mouse, wheel and key events,
 * and the colours of painted pixels. The fixture records the selection that OnClick and OnDblClick
 * see, and turns visible row numbers into client points. The first visible row and the selection
 * are separate: the wheel moves one, a click sets the other, and keys can move both. Clear() keeps
 * the selection, so tests that clear and refill the list set it again, and queued events take
 * effect only at app.ProcessMessages().
 */
#include "toolkit/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using base::Colour;
using base::kBlack;
using base::kButtonFace;
using base::kGrey;
using base::kHighlight;
using base::kHighlightText;
using base::kWhite;
using base::Point;
using base::Rect;
using toolkit::Canvas;
using toolkit::ListBox;

namespace {

constexpr Colour kBack = 0xFF336699;
// The height is 17 rows of 19 pixels with 2 pixels above and below: 2 + 323 + 2 = 327.
constexpr Rect kListBounds{20, 10, 178, 327};

class ListBoxTest : public UiTest {
 protected:
  ListBoxTest() {
    form.onPaint = [this](Canvas& canvas) {
      if (paintBackground) canvas.FillRect({0, 0, 300, 400}, kBack);
    };
    list.SetBounds(kListBounds);
    list.OnClick = [this] { clicks.push_back(list.ItemIndex()); };
    list.OnDblClick = [this] { doubleClicks.push_back(list.ItemIndex()); };
    ShowAndSettle(form);
  }

  void Fill(int count) {
    // Adds to what is there, so a case that needs an exact count clears the list first.
    for (int i = 0; i < count; ++i) list.AddItem("item " + std::to_string(i), nullptr);
  }
  // Client coordinates: the top of visible row k, and a point on the row
  // away from its text.
  static int RowTop(int k) { return kListBounds.top + 2 + k * 19; }
  static Point OnRow(int k) { return {kListBounds.left + 100, RowTop(k) + 8}; }
  // A pixel inside the first character of visible row k.
  Colour TextPixel(int k) { return Pixel(form, kListBounds.left + 5, RowTop(k) + 5); }
  Colour BlankPixel(int k) { return Pixel(form, OnRow(k).x, OnRow(k).y); }
  // Scrolls by whole wheel notches (three rows each), which leave the
  // selection alone.
  void ScrollDown(int notches) {
    // Only queues the wheel event: whatever is pushed next meets the scrolled list, but a direct
    // call before ProcessMessages() does not.
    if (notches != 0) system.PushWheel(Id(form), OnRow(3), -notches);
  }
  // Whether the dotted focus frame starts at client point (x, y): a black dot
  // with a white one to its right.
  bool MarkAt(int x, int y) {
    return Pixel(form, x, y) == kBlack && Pixel(form, x + 1, y) == kWhite;
  }

  bool paintBackground = true;
  TestForm form{app};
  ListBox list{form};
  std::vector<int> clicks;
  std::vector<int> doubleClicks;
};

TEST_F(ListBoxTest, SelectionStartsUnsetAndOutlivesTheRows) {
  EXPECT_EQ(list.ItemIndex(), -1);
  Fill(5);
  list.SetItemIndex(3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemIndex(), 3);
  list.SetItemIndex(9);  // past the last row, kept as it is
  EXPECT_EQ(list.ItemIndex(), 9);
}

// The selected position is the top row plus the visible row, and need not hold an item: with 3
// rows a click on visible row 5 selects 5. One notch over 40 rows makes the top 3; over 18 rows it
// stops at 18 - 17 = 1, so visible row 16 is row 17.
TEST_F(ListBoxTest, ClickSelectsTheRowPositionUnderThePointer) {
  const struct {
    const char* name;
    int rows;
    int scrollDown;  // wheel notches before the click
    int visibleRow;
    int selected;
  } cases[] = {
      {"a row", 3, 0, 1, 1},
      {"empty row below the last", 3, 0, 5, 5},
      {"last visible row", 40, 0, 16, 16},
      {"scrolled", 40, 1, 0, 3},
      {"scrolled to the last row", 18, 1, 16, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    list.SetItemIndex(-1);
    // With the focus taken away first, the last check shows that the click itself gave it.
    form.SetFocus(nullptr);
    clicks.clear();
    Fill(c.rows);
    ScrollDown(c.scrollDown);
    system.PushClick(Id(form), OnRow(c.visibleRow));
    app.ProcessMessages();
    EXPECT_EQ(list.ItemIndex(), c.selected);
    EXPECT_EQ(clicks, std::vector<int>{c.selected});  // OnClick sees the new selection
    EXPECT_TRUE(doubleClicks.empty());
    EXPECT_EQ(form.FocusedControl(), &list);
  }
}

TEST_F(ListBoxTest, ClickBelowTheSeventeenthRowSelectsNothing) {
  Fill(40);
  // The rows end at 12 + 323 = 335 and the list at 337, so this point, at 336, lies in the strip
  // between.
  system.PushClick(Id(form), {kListBounds.left + 50, kListBounds.Bottom() - 1});
  app.ProcessMessages();
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ListBoxTest, DoubleClickFiresAfterTheSelection) {
  Fill(5);
  system.PushDoubleClick(Id(form), OnRow(2));
  app.ProcessMessages();
  // OnClick fires once for the whole double click, as the second press leaves the selection
  // unchanged.
  EXPECT_EQ(clicks, std::vector<int>{2});
  EXPECT_EQ(doubleClicks, std::vector<int>{2});
}

// Two quick presses either side of a row's border: the second counts as a
// double click yet moves the selection, so the new row is clicked before the
// double click acts, and the click handler never lags behind the highlight.
TEST_F(ListBoxTest, ADoubleClickThatMovesTheSelectionClicksTheNewRowFirst) {
  Fill(5);
  std::vector<std::string> events;
  // One shared list shows the order between the two handlers, which the fixture's separate ones
  // cannot.
  list.OnClick = [&] { events.push_back("click " + std::to_string(list.ItemIndex())); };
  list.OnDblClick = [&] { events.push_back("double " + std::to_string(list.ItemIndex())); };
  const Point border{OnRow(1).x, RowTop(2) - 1};  // the gap belongs to row 1
  system.PushClick(Id(form), border);
  // Row 2 starts at 50, so going from 49 to 51 changes the row. The last argument marks this as
  // the second press of a double click.
  system.PushMouseDown(Id(form), {border.x, border.y + 2}, 2);
  system.PushMouseUp(Id(form), {border.x, border.y + 2});
  app.ProcessMessages();
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"click 1", "click 2", "double 2"}));
}

// A notch is three rows, and the top stays between 0 and the row count less 17, or at 0 with fewer
// rows: five notches over 30 rows ask for 15 and get 13.
TEST_F(ListBoxTest, WheelScrollsWithinRangeAndKeepsTheSelection) {
  const struct {
    const char* name;
    int rows;
    std::vector<int> notches;  // > 0 away from the user
    int top;
  } cases[] = {
      {"wheel toward the user", 30, {-1}, 3}, {"wheel several notches", 30, {-5}, 13},
      {"wheel away at the top", 30, {1}, 0},  {"wheel back", 30, {-2, 1}, 3},
      {"fewer rows than fit", 10, {-1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing also has to bring the top back to 0: the case before can leave it at 13, from where
    // one notch up would give 10 and not 0.
    list.Clear();
    Fill(c.rows);
    list.SetItemIndex(4);
    form.SetFocus(&list);
    for (int notches : c.notches) system.PushWheel(Id(form), OnRow(3), notches);
    app.ProcessMessages();
    EXPECT_EQ(list.TopIndex(), c.top);
    EXPECT_EQ(list.ItemIndex(), 4);
    EXPECT_TRUE(clicks.empty());
  }
}

// A key scrolls just far enough to show the selected row, and OnClick fires only when the
// selection changes. A page is 16 rows, so one row stays in view: from 16 in 40 rows it goes to
// 32, and the top to 32 - 16 = 16. An index past the rows goes to the last row with either arrow;
// with no rows at all the index stays as it was.
TEST_F(ListBoxTest, NavigationKeysSelectARowScrollItIntoViewAndClickIt) {
  using platform::keys::kDown, platform::keys::kUp, platform::keys::kHome, platform::keys::kEnd,
      platform::keys::kPageDown, platform::keys::kPageUp;
  const struct {
    const char* name;
    int rows;
    int selected;    // before the keys
    int scrollDown;  // wheel notches before the keys
    std::vector<int> keys;
    int expected;
    int top;
    std::vector<int> clicks;  // the selection each OnClick saw
  } cases[] = {
      {"down from the first row", 30, 0, 0, {kDown}, 1, 0, {1}},
      {"up on the first row stays", 30, 0, 0, {kUp}, 0, 0, {}},
      {"down on the last row stays and comes into view", 30, 29, 0, {kDown}, 29, 13, {}},
      {"down past the last shown row scrolls one", 30, 16, 0, {kDown}, 17, 1, {17}},
      {"up above the first shown row scrolls to it", 30, 2, 1, {kUp}, 1, 1, {1}},
      {"home from a scrolled row", 30, 20, 2, {kHome}, 0, 0, {0}},
      {"end", 30, 0, 0, {kEnd}, 29, 13, {29}},
      {"page down keeps one row of the view", 30, 0, 0, {kPageDown}, 16, 0, {16}},
      {"page down twice stops at the last row", 30, 0, 0, {kPageDown, kPageDown}, 29, 13, {16, 29}},
      {"page down from a shown last row", 40, 16, 0, {kPageDown}, 32, 16, {32}},
      {"page up from the last row", 30, 29, 5, {kPageUp}, 13, 13, {13}},
      {"page up stops at the first row", 30, 5, 0, {kPageUp}, 0, 0, {0}},
      {"page down with fewer rows than a page", 10, 0, 0, {kPageDown}, 9, 0, {9}},
      {"no selection: down selects the first row", 30, -1, 0, {kDown}, 0, 0, {0}},
      {"no selection: up selects the first row", 30, -1, 0, {kUp}, 0, 0, {0}},
      {"no selection: end selects the last row", 30, -1, 0, {kEnd}, 29, 13, {29}},
      {"past the rows: up selects the last row", 3, 5, 0, {kUp}, 2, 0, {2}},
      {"past the rows: down selects the last row", 3, 5, 0, {kDown}, 2, 0, {2}},
      {"empty list", 0, -1, 0, {kDown, kEnd, kPageDown, kHome}, -1, 0, {}},
      {"empty list keeps the index it kept", 0, 3, 0, {kUp, kPageUp}, 3, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    Fill(c.rows);
    list.SetItemIndex(c.selected);
    form.SetFocus(&list);
    ScrollDown(c.scrollDown);
    clicks.clear();
    // Queued behind the wheel, so the keys start from the scrolled list.
    for (int key : c.keys) system.PushKey(Id(form), key);
    app.ProcessMessages();
    EXPECT_EQ(list.ItemIndex(), c.expected);
    EXPECT_EQ(list.TopIndex(), c.top);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_TRUE(doubleClicks.empty());
  }
}

TEST_F(ListBoxTest, ReturnActsAsADoubleClickOnTheSelectedRow) {
  const struct {
    const char* name;
    int key;
    int selected;
    std::vector<int> doubleClicks;
  } cases[] = {
      {"return on a row", platform::keys::kReturn, 2, {2}},
      {"return without a selection", platform::keys::kReturn, -1, {}},
      {"return past the rows", platform::keys::kReturn, 7, {}},
      {"space does nothing", platform::keys::kSpace, 2, {}},
  };
  Fill(5);
  form.SetFocus(&list);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetItemIndex(c.selected);
    doubleClicks.clear();
    system.PushKey(Id(form), c.key);
    app.ProcessMessages();
    EXPECT_EQ(doubleClicks, c.doubleClicks);
    EXPECT_EQ(list.ItemIndex(), c.selected);
    // Not cleared between cases, so it also shows that SetItemIndex() fires no OnClick.
    EXPECT_TRUE(clicks.empty());
  }
}

// The frame goes round the selected row if an item is there and in view, and otherwise round the
// list. Two notches make the top 6, so selected row 20 is marked at 20 - 6 = 14; one notch makes
// it 3, which puts row 2 out of view.
TEST_F(ListBoxTest, FocusFrameDotsTheSelectedRowOrElseTheWholeList) {
  list.SetTransparent(true);
  const struct {
    const char* name;
    bool focused;
    int rows;
    int selected;
    int scrollDown;
    int markedRow;  // visible row with the frame; -1 for the whole list, -2 for none
  } cases[] = {
      {"a shown row selected", true, 30, 2, 0, 2},
      {"the selected row shown after scrolling", true, 30, 20, 2, 14},
      {"nothing selected", true, 30, -1, 0, -1},
      {"the selected row scrolled away", true, 30, 2, 1, -1},
      {"selection past the rows", true, 3, 5, 0, -1},
      {"empty list", true, 0, -1, 0, -1},
      {"not focused", false, 30, 2, 0, -2},
  };
  const int listX = kListBounds.left + 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    Fill(c.rows);
    list.SetItemIndex(c.selected);
    form.SetFocus(c.focused ? &list : nullptr);
    ScrollDown(c.scrollDown);
    app.ProcessMessages();
    // The frame of the whole list starts one pixel above that of row 0, at 11 and not 12, so the
    // two checks tell them apart. The value -2 matches neither, so no mark may appear.
    EXPECT_EQ(MarkAt(listX, kListBounds.top + 1), c.markedRow == -1);
    for (int k = 0; k < ListBox::kVisibleRows; ++k) {
      EXPECT_EQ(MarkAt(listX, RowTop(k)), k == c.markedRow) << "row " << k;
    }
  }
}

TEST_F(ListBoxTest, UpdatesAreShownOnlyAtTheLastEndUpdate) {
  const int presents = Window(form).Presents();
  // Read before the rows go in, to compare with what a repaint during the update shows.
  const Colour emptyLook = TextPixel(0);
  list.BeginUpdate();
  list.BeginUpdate();
  Fill(3);
  list.SetItemIndex(0);
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), presents);

  // A repaint for another reason still shows the list as it was.
  form.Repaint();
  const int repainted = Window(form).Presents();
  EXPECT_EQ(TextPixel(0), emptyLook);

  // Closes the inner BeginUpdate() only, so nothing is shown yet.
  list.EndUpdate();
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), repainted);

  list.EndUpdate();
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), repainted + 1);
  EXPECT_EQ(TextPixel(0), kHighlightText);
  EXPECT_EQ(TextPixel(1), kBlack);
}

TEST_F(ListBoxTest, TransparentRowsShowTheFormsPaintingBehindThem) {
  Fill(3);
  list.SetItemIndex(1);
  // A transparent list shows kButtonFace too when the form's handler paints nothing, since that is
  // the colour of the plain form.
  const struct {
    bool transparent;
    bool background;  // the form paints its picture
    Colour behind;
  } cases[] = {
      {true, true, kBack},
      {false, true, kButtonFace},
      {true, false, kButtonFace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.transparent ? "transparent" : "opaque") +
                 (c.background ? " over a picture" : " over the plain form"));
    list.SetTransparent(c.transparent);
    paintBackground = c.background;
    // Nothing tells the form that paintBackground has changed, so it has to be asked to paint
    // again.
    form.Invalidate();
    app.ProcessMessages();
    EXPECT_EQ(BlankPixel(0), c.behind);
    EXPECT_EQ(BlankPixel(10), c.behind);  // an empty row
    EXPECT_EQ(TextPixel(0), kBlack);
    EXPECT_EQ(BlankPixel(1), kHighlight);
    EXPECT_EQ(TextPixel(1), kHighlightText);
    EXPECT_EQ(Pixel(form, kListBounds.left, kListBounds.top + 50), kGrey);  // the frame
    // One pixel outside the list, this shows what the form painted, whatever the list does.
    EXPECT_EQ(Pixel(form, kListBounds.left - 1, kListBounds.top + 50),
              c.background ? kBack : kButtonFace);
  }
}

TEST_F(ListBoxTest, SelectionBarOnlyOnAVisibleRow) {
  list.SetTransparent(true);
  const struct {
    int selected;
    int scrollDown;  // wheel notches
    int barRow;      // visible row with the bar, -1 for none
  } cases[] = {{2, 0, 2}, {2, 1, -1}, {20, 2, 14}, {35, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    list.Clear();
    Fill(c.selected == 35 ? 3 : 30);
    list.SetItemIndex(c.selected);
    ScrollDown(c.scrollDown);
    app.ProcessMessages();
    for (int k = 0; k < ListBox::kVisibleRows; ++k) {
      // The other rows have to show the form's colour, so a second bar would be found as well.
      EXPECT_EQ(BlankPixel(k), k == c.barRow ? kHighlight : kBack) << "row " << k;
    }
  }
}

TEST_F(ListBoxTest, DisabledListIgnoresInputAndGreysItsText) {
  Fill(30);
  list.SetItemIndex(2);
  form.SetFocus(&list);
  // The focus and the selection are set first, while the list is enabled, so that the events below
  // have something to change.
  list.SetEnabled(false);
  system.PushClick(Id(form), OnRow(5));
  system.PushDoubleClick(Id(form), OnRow(6));
  system.PushKey(Id(form), platform::keys::kPageDown);
  system.PushWheel(Id(form), OnRow(3), -1);
  app.ProcessMessages();
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(list.TopIndex(), 0);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(doubleClicks.empty());
  EXPECT_EQ(TextPixel(0), kGrey);
  // The selected row's text is grey too, not kHighlightText.
  EXPECT_EQ(TextPixel(2), kGrey);
}

TEST_F(ListBoxTest, ScrollBarOnlyWhenSwitchedOnAndNeeded) {
  list.SetScrollBar(true);
  // Exactly the 17 rows that fit; the next one makes the bar necessary.
  Fill(17);
  EXPECT_FALSE(list.ScrollBarShown());
  list.AddItem("one more", nullptr);
  EXPECT_TRUE(list.ScrollBarShown());

  Fill(20);
  // A click on the track below the thumb pages down and selects nothing.
  system.PushClick(Id(form), {kListBounds.Right() - 4, kListBounds.Bottom() - 10});
  app.ProcessMessages();
  // There are 38 rows now, so the top may go up to 21 and a page of 17 is not cut short. Visible
  // row 16 lies at the height of the click, so a click that missed the bar would have selected it.
  EXPECT_EQ(list.TopIndex(), 17);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace varnel::tests
