#include "toolkit/memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/flat_button.h"

namespace varnel::tests {

using base::Colour;
using base::kBlack;
using base::kGrey;
using base::Point;
using base::Rect;
using toolkit::FlatButton;
using toolkit::Memo;

namespace {

// The fake font is 6 px a character and 13 px a line at 11 px: this memo's
// text is 62 px wide (10 characters) and 4 lines high.
constexpr Rect kMemoBounds{20, 10, 70, 58};
constexpr Colour kMemoColour = 0xFF336699;

using Lines = std::vector<std::string>;

class MemoTest : public UiTest {
 protected:
  MemoTest() {
    memo.SetBounds(kMemoBounds);
    memo.SetColour(kMemoColour);
    ShowAndSettle(form);
  }

  void Fill(int lines) {
    for (int i = 0; i < lines; ++i) memo.AddLine("line " + std::to_string(i));
  }
  // A point inside the first character of visible line k.
  Colour TextPixel(int k) {
    return Pixel(form, kMemoBounds.left + 5, kMemoBounds.top + 4 + k * 13);
  }

  TestForm form{app};
  Memo memo{form};
};

// Lines() holds the split text whatever the wrap setting, and Rows() what is displayed. In "ab
// abcdefghijklm x" the 13-letter word does not fit after "ab", so it starts a new row, is cut
// after 10 letters, and its rest "klm" shares a row with "x". The Cyrillic letters take two bytes
// each in UTF-8, yet the cut still comes after 10 letters.
TEST_F(MemoTest, SplitsAtLineBreaksAndWrapsToTheWidth) {
  const struct {
    const char* name;
    Lines added;
    bool wrap;
    Lines lines;
    Lines rows;
  } cases[] = {
      {"one line", {"one"}, true, {"one"}, {"one"}},
      {"an empty text is an empty line", {"", "b"}, true, {"", "b"}, {"", "b"}},
      {"CR LF, LF and CR", {"a\r\nb\nc\rd"}, true, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"LF then CR is two breaks", {"a\n\rb"}, true, {"a", "", "b"}, {"a", "", "b"}},
      {"a break at the end", {"a\r\n"}, true, {"a", ""}, {"a", ""}},
      {"wrapped between words",
       {"aaaa bbbb cccc"},
       true,
       {"aaaa bbbb cccc"},
       {"aaaa bbbb", "cccc"}},
      {"not wrapped", {"aaaa bbbb cccc"}, false, {"aaaa bbbb cccc"}, {"aaaa bbbb cccc"}},
      {"a long word is broken",
       {"abcdefghijklmnop"},
       true,
       {"abcdefghijklmnop"},
       {"abcdefghij", "klmnop"}},
      {"a long word after a short one",
       {"ab abcdefghijklm x"},
       true,
       {"ab abcdefghijklm x"},
       {"ab", "abcdefghij", "klm x"}},
      {"broken between characters, not bytes",
       {"абвгдеёжзийклм"},
       true,
       {"абвгдеёжзийклм"},
       {"абвгдеёжзи", "йклм"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memo.Clear();
    memo.SetWordWrap(c.wrap);
    for (const std::string& text : c.added) memo.AddLine(text);
    EXPECT_EQ(memo.Lines(), c.lines);
    EXPECT_EQ(memo.Rows(), c.rows);
  }
}

TEST_F(MemoTest, WrappingFollowsTheScrollBarAndTheSwitch) {
  memo.AddLine("aaaa bbbbb c");
  // "aaaa bbbbb" is exactly 10 characters, so losing one column to the bar is enough to move
  // "bbbbb" down.
  EXPECT_EQ(memo.Rows(), (Lines{"aaaa bbbbb", "c"}));
  memo.SetScrollBar(true);  // 8 px less: 9 characters
  EXPECT_EQ(memo.Rows(), (Lines{"aaaa", "bbbbb c"}));
  memo.SetWordWrap(false);
  EXPECT_EQ(memo.Rows(), (Lines{"aaaa bbbbb c"}));
}

TEST_F(MemoTest, KeysWheelAndBarScrollWithinTheLines) {
  struct Step {
    int key;    // 0: a wheel turn or a click
    int wheel;  // notches, > 0 away from the user; 0 with key 0: a click low on the bar
  };
  const Step down{platform::keys::kDown, 0}, up{platform::keys::kUp, 0},
      pageDown{platform::keys::kPageDown, 0}, pageUp{platform::keys::kPageUp, 0},
      home{platform::keys::kHome, 0}, end{platform::keys::kEnd, 0}, barClick{0, 0};
  const struct {
    const char* name;
    int lines;
    std::vector<Step> steps;
    int top;
  } cases[] = {
      {"down", 10, {down}, 1},
      {"up at the top", 10, {up}, 0},
      {"page down", 10, {pageDown}, 4},
      {"page down stops at the last page", 10, {pageDown, pageDown}, 6},
      {"page down and up", 10, {pageDown, pageDown, pageUp}, 2},
      {"end", 10, {end}, 6},
      {"down at the end", 10, {end, down}, 6},
      {"end and home", 10, {end, home}, 0},
      {"wheel toward the user", 10, {{0, -1}}, 3},
      {"wheel past the end", 10, {{0, -5}}, 6},
      {"wheel away at the top", 10, {{0, 1}}, 0},
      {"click on the bar below the thumb", 10, {barClick}, 4},
      {"fewer lines than fit", 3, {end, pageDown, {0, -1}}, 0},
  };
  memo.SetScrollBar(true);
  form.SetFocus(&memo);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memo.Clear();
    EXPECT_EQ(memo.TopIndex(), 0);
    Fill(c.lines);
    ASSERT_EQ(memo.VisibleRows(), 4);
    for (const Step& step : c.steps) {
      if (step.key != 0) {
        system.PushKey(Id(form), step.key);
      } else if (step.wheel != 0) {
        system.PushWheel(Id(form), {kMemoBounds.left + 10, kMemoBounds.top + 10}, step.wheel);
      } else {
        system.PushClick(Id(form), {kMemoBounds.Right() - 4, kMemoBounds.Bottom() - 4});
      }
    }
    app.ProcessMessages();
    EXPECT_EQ(memo.TopIndex(), c.top);
    EXPECT_EQ(memo.Lines().size(), static_cast<std::size_t>(c.lines));  // keys never edit
  }
}

TEST_F(MemoTest, PaintsTheLinesFromTheTopOnItsColourInAFrame) {
  memo.AddLine("");
  memo.AddLine("x");
  Fill(8);
  app.ProcessMessages();
  EXPECT_EQ(TextPixel(0), kMemoColour);
  EXPECT_EQ(TextPixel(1), kBlack);
  EXPECT_EQ(Pixel(form, kMemoBounds.left, kMemoBounds.top + 20), kGrey);

  form.SetFocus(&memo);
  system.PushKey(Id(form), platform::keys::kDown);
  app.ProcessMessages();
  EXPECT_EQ(TextPixel(0), kBlack);
}

class FlatButtonTest : public UiTest {
 protected:
  FlatButtonTest() {
    button.SetBounds(kButtonBounds);
    button.SetCaption("OK");
    button.SetModalResult(1);
    button.OnClick = [this] { clicks.push_back(form.ModalResult()); };
    // The window exists hidden, so that input can be queued for it.
    form.Show();
    form.Hide();
    app.ProcessMessages();
  }

  static constexpr Rect kButtonBounds{100, 200, 105, 25};
  static constexpr Point kOnButton{150, 210};
  // It must stay declared ahead of form, because the first form created becomes the main one.
  TestForm mainForm{app};  // closing the main form would end the application
  TestForm form{app};
  Memo memo{form};  // somewhere else to put the focus
  FlatButton button{form};
  std::vector<int> clicks;
};

TEST_F(FlatButtonTest, ClickOrReturnOrSpaceWhenFocusedClosesTheModalForm) {
  const struct {
    const char* name;
    int key;  // 0: a click
  } cases[] = {
      {"click", 0}, {"return", platform::keys::kReturn}, {"space", platform::keys::kSpace}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    form.SetFocus(&button);
    if (c.key == 0) {
      system.PushClick(Id(form), kOnButton);
    } else {
      system.PushKey(Id(form), c.key);
    }
    EXPECT_EQ(form.ShowModal(), 1);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(clicks, std::vector<int>{1});  // the handler sees the result set
  }
}

TEST_F(FlatButtonTest, NoPressWithoutReleaseOverItOrTheFocus) {
  ShowAndSettle(form);
  form.SetFocus(&memo);
  system.PushKey(Id(form), platform::keys::kReturn);
  system.PushMouseMove(Id(form), kOnButton);
  system.PushMouseDown(Id(form), kOnButton);
  system.PushMouseMove(Id(form), {10, 10});
  system.PushMouseUp(Id(form), {10, 10});
  app.ProcessMessages();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.ModalResult(), 0);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace varnel::tests