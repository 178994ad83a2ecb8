/*
 * Checks the list box's selection, scrolling and painting through a real form on the fake window
 * system. Input is pushed at client coordinates worked out from the row layout, and painting is
 * judged by single pixels of the form's picture. Both take effect when app.ProcessMessages() runs,
 * apart from direct calls such as Repaint. Selection and scroll position are independent:
 * scrolling leaves the selected index alone, and that index need not name an existing row.
 */
#include "platform/ui/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace varnel::platform {
namespace {

// Must differ from the list's own colours, so that a pixel tells whether the form's painting shows
// through.
constexpr Colour kBack = 0xFF336699;
// Seventeen rows of 19 pixels take 323 of the 327 in height, which leaves 2 above the rows and 2
// below.
constexpr Rect kListBounds{20, 10, 178, 327};

// The list is declared after the form it belongs to, so it is destroyed first. The paint handler
// reads paintBackground at each paint, so a test can switch the picture off later.
class ListBoxTest : public UiTest {
 protected:
  ListBoxTest() {
    form.onPaint = [this](Canvas& canvas) {
      if (paintBackground) canvas.FillRect({0, 0, 300, 400}, kBack);
    };
    list.SetBounds(kListBounds);
    // Both handlers record the index as it is during the call, which shows whether the selection
    // was made before they ran.
    list.OnClick = [this] { clicks.push_back(list.ItemIndex()); };
    list.OnDblClick = [this] { doubleClicks.push_back(list.ItemIndex()); };
    ShowAndSettle(form);
  }

  // Appends to the rows already there; a test that needs an exact count calls Clear first.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) list.AddItem("item " + std::to_string(i), nullptr);
  }
  // Client coordinates: the top of visible row k, and a point on the row
  // away from its text.
  static int RowTop(int k) { return kListBounds.top + 2 + k * 19; }
  static Point OnRow(int k) { return {kListBounds.left + 100, RowTop(k) + 8}; }
  // A pixel inside the first character of visible row k.
  Colour TextPixel(int k) { return Pixel(form, kListBounds.left + 5, RowTop(k) + 5); }
  // Shows what lies behind the text: the selection bar, the list's own background or the form's
  // painting.
  Colour BlankPixel(int k) { return Pixel(form, OnRow(k).x, OnRow(k).y); }

  bool paintBackground = true;
  TestForm form{app};
  ListBox list{form};
  std::vector<int> clicks;
  std::vector<int> doubleClicks;
};

// Neither Clear nor a missing row changes the index: 3 survives the emptied list, and 9 is
// accepted with no rows at all.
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

// The selected index is the top index plus the visible row, whether or not an item is there: with
// 3 rows, visible row 5 selects 5. With 18 rows one Down key reaches the last top position, 18 -
// 17 = 1, so visible row 16 is item 17.
TEST_F(ListBoxTest, ClickSelectsTheRowPositionUnderThePointer) {
  const struct {
    const char* name;
    int rows;
    int scrollDown;  // Down keys before the click
    int visibleRow;
    int selected;
  } cases[] = {
      {"a row", 3, 0, 1, 1},
      {"empty row below the last", 3, 0, 5, 5},
      {"last visible row", 40, 0, 16, 16},
      {"scrolled", 40, 2, 0, 2},
      {"scrolled to the last row", 18, 1, 16, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    // Needed besides Clear, which leaves the selection of the previous case in place.
    list.SetItemIndex(-1);
    clicks.clear();
    Fill(c.rows);
    // Keys go to the focused control, so without this the Down keys would not scroll the list.
    form.SetFocus(&list);
    for (int i = 0; i < c.scrollDown; ++i) system.PushKey(Id(form), keys::kDown);
    system.PushClick(Id(form), OnRow(c.visibleRow));
    app.ProcessMessages();
    EXPECT_EQ(list.ItemIndex(), c.selected);
    EXPECT_EQ(clicks, std::vector<int>{c.selected});  // OnClick sees the new selection
    EXPECT_TRUE(doubleClicks.empty());
  }
}

// The rows end at y = 10 + 2 + 17 * 19 = 335, and this click is at 336, inside the list but on no
// row.
TEST_F(ListBoxTest, ClickBelowTheSeventeenthRowSelectsNothing) {
  Fill(40);
  system.PushClick(Id(form), {kListBounds.left + 50, kListBounds.Bottom() - 1});
  app.ProcessMessages();
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_TRUE(clicks.empty());
}

// One double click yields one OnClick and one OnDblClick, both of which see row 2 already
// selected.
TEST_F(ListBoxTest, DoubleClickFiresAfterTheSelection) {
  Fill(5);
  system.PushDoubleClick(Id(form), OnRow(2));
  app.ProcessMessages();
  EXPECT_EQ(clicks, std::vector<int>{2});
  EXPECT_EQ(doubleClicks, std::vector<int>{2});
}

// The top index stays between 0 and rows - 17, or at 0 when all rows fit. A page is 17 rows and a
// wheel notch 3. With 40 rows, two pages down go to 17 and then 23, held back from 34, and a page
// up gives 6. With 30 rows, five notches would reach 15 but stop at 13.
TEST_F(ListBoxTest, KeysAndWheelScrollWithinRangeAndKeepTheSelection) {
  struct Step {
    int key;    // 0: a wheel turn
    int wheel;  // notches, > 0 away from the user
  };
  const Step down{keys::kDown, 0}, up{keys::kUp, 0}, pageDown{keys::kPageDown, 0},
      pageUp{keys::kPageUp, 0};
  const struct {
    const char* name;
    int rows;
    std::vector<Step> steps;
    int top;
  } cases[] = {
      {"down", 30, {down}, 1},
      {"down and up", 30, {down, down, up}, 1},
      {"up at the top", 30, {up}, 0},
      {"page down stops at the last page", 30, {pageDown}, 13},
      {"page down twice", 30, {pageDown, pageDown}, 13},
      {"page down and up", 40, {pageDown, pageDown, pageUp}, 6},
      {"down at the bottom", 18, {down, down}, 1},
      {"fewer rows than fit", 10, {pageDown, down}, 0},
      {"wheel toward the user", 30, {{0, -1}}, 3},
      {"wheel several notches", 30, {{0, -5}}, 13},
      {"wheel away at the top", 30, {{0, 1}}, 0},
      {"wheel back", 30, {{0, -2}, {0, 1}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    Fill(c.rows);
    // A selection set beforehand shows that Down and Up only scroll and do not move it.
    list.SetItemIndex(4);
    form.SetFocus(&list);
    for (const Step& step : c.steps) {
      if (step.key != 0) {
        system.PushKey(Id(form), step.key);
      } else {
        system.PushWheel(Id(form), OnRow(3), step.wheel);
      }
    }
    app.ProcessMessages();
    EXPECT_EQ(list.TopIndex(), c.top);
    EXPECT_EQ(list.ItemIndex(), 4);
    EXPECT_TRUE(clicks.empty());
  }
}

// BeginUpdate nests, so the first of the two EndUpdate calls still shows nothing. The second
// brings all the changes to the screen in a single present.
TEST_F(ListBoxTest, UpdatesAreShownOnlyAtTheLastEndUpdate) {
  const int presents = Window(form).Presents();
  const Colour emptyLook = TextPixel(0);
  list.BeginUpdate();
  list.BeginUpdate();
  Fill(3);
  list.SetItemIndex(0);
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), presents);

  // A repaint for another reason still shows the list as it was.
  form.Repaint();
  // Counted afresh because the direct Repaint presented a frame of its own.
  const int repainted = Window(form).Presents();
  EXPECT_EQ(TextPixel(0), emptyLook);

  list.EndUpdate();
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), repainted);

  list.EndUpdate();
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), repainted + 1);
  EXPECT_EQ(TextPixel(0), kHighlightText);
  EXPECT_EQ(TextPixel(1), kBlack);
}

// A transparent list shows whatever the form painted, or the plain form colour if it painted
// nothing; an opaque one covers the picture with its own face colour. The selection bar, the text
// and the frame look the same in every case.
TEST_F(ListBoxTest, TransparentRowsShowTheFormsPaintingBehindThem) {
  Fill(3);
  list.SetItemIndex(1);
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
    // The form cannot know that the test's flag changed, so it has to be told to paint again.
    form.Invalidate();
    app.ProcessMessages();
    EXPECT_EQ(BlankPixel(0), c.behind);
    EXPECT_EQ(BlankPixel(10), c.behind);  // an empty row
    EXPECT_EQ(TextPixel(0), kBlack);
    EXPECT_EQ(BlankPixel(1), kHighlight);
    EXPECT_EQ(TextPixel(1), kHighlightText);
    EXPECT_EQ(Pixel(form, kListBounds.left, kListBounds.top + 50), kGrey);  // the frame
    EXPECT_EQ(Pixel(form, kListBounds.left - 1, kListBounds.top + 50),
              c.background ? kBack : kButtonFace);
  }
}

// The bar sits at the selected index minus the top index: 20 - 5 = 15. Item 2 scrolled by 3 lies
// above the view, and index 35 is beyond both the 3 rows and the view; neither shows a bar.
TEST_F(ListBoxTest, SelectionBarOnlyOnAVisibleRow) {
  list.SetTransparent(true);
  const struct {
    int selected;
    int scrollDown;
    int barRow;  // visible row with the bar, -1 for none
  } cases[] = {{2, 0, 2}, {2, 3, -1}, {20, 5, 15}, {35, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    list.Clear();
    Fill(c.selected == 35 ? 3 : 30);
    list.SetItemIndex(c.selected);
    form.SetFocus(&list);
    for (int i = 0; i < c.scrollDown; ++i) system.PushKey(Id(form), keys::kDown);
    app.ProcessMessages();
    for (int k = 0; k < ListBox::kVisibleRows; ++k) {
      EXPECT_EQ(BlankPixel(k), k == c.barRow ? kHighlight : kBack) << "row " << k;
    }
  }
}

// The list has the focus before it is disabled, so the key tests the disabled state and not a
// missing focus. The selected row's text turns grey too, in place of the highlight colour.
TEST_F(ListBoxTest, DisabledListIgnoresInputAndGreysItsText) {
  Fill(30);
  list.SetItemIndex(2);
  form.SetFocus(&list);
  list.SetEnabled(false);
  system.PushClick(Id(form), OnRow(5));
  system.PushDoubleClick(Id(form), OnRow(6));
  system.PushKey(Id(form), keys::kPageDown);
  system.PushWheel(Id(form), OnRow(3), -1);
  app.ProcessMessages();
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(list.TopIndex(), 0);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(doubleClicks.empty());
  EXPECT_EQ(TextPixel(0), kGrey);
  EXPECT_EQ(TextPixel(2), kGrey);
}

// Seventeen rows just fit, and the eighteenth brings up the bar.
TEST_F(ListBoxTest, ScrollBarOnlyWhenSwitchedOnAndNeeded) {
  list.SetScrollBar(true);
  Fill(17);
  EXPECT_FALSE(list.ScrollBarShown());
  list.AddItem("one more", nullptr);
  EXPECT_TRUE(list.ScrollBarShown());

  // These come on top of the 18 rows already there. With 38 the last top position is 21, so a full
  // page to 17 is not cut short.
  Fill(20);
  // A click on the track below the thumb pages down and selects nothing.
  system.PushClick(Id(form), {kListBounds.Right() - 4, kListBounds.Bottom() - 10});
  app.ProcessMessages();
  EXPECT_EQ(list.TopIndex(), 17);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace varnel::platform
