/*
 * Drives a picture button on a form through the fake window system. Pointer and key events are
 * queued with the system's Push calls, take effect when the application processes its messages,
 * and are then judged by the button's state, a count of its clicks and the window's pixels. The
 * fixture gives the three pictures one plain colour each, so a single pixel tells which is shown.
 * A second focusable control gives the focus somewhere else to go and logs the keys that reach it.
 */
#include "toolkit/picture_button.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using base::Bitmap;
using base::Colour;
using base::kButtonFace;
using base::Point;
using base::Rect;
using platform::Event;
using toolkit::PictureButton;

namespace {

constexpr Colour kNormal = 0xFFCC0000;
constexpr Colour kEnter = 0xFF00CC00;
constexpr Colour kDown = 0xFF0000CC;

// The cast widens the width first, so the product is worked out in size_t and not in int.
Bitmap Plain(int width, int height, Colour colour) {
  return {width, height, std::vector<Colour>(static_cast<std::size_t>(width) * height, colour)};
}

class PictureButtonTest : public UiTest {
 protected:
  // The bounds start at 130x24 while the pictures are 20x12, so a size of 20x12 afterwards can
  // only come from PicturesChanged.
  PictureButtonTest() {
    button.SetBounds({50, 60, 130, 24});
    button.Picture = Plain(20, 12, kNormal);
    button.PicEnter = Plain(20, 12, kEnter);
    button.PicDown = Plain(20, 12, kDown);
    button.PicturesChanged();
    button.OnClick = [this] {
      ++clicks;
      // Noted inside the handler, because the state can have changed again by the time a test
      // looks.
      stateInClick = button.GetState();
    };
    ShowAndSettle(form);
  }

  // Points in the form. With its picture's size the button covers x 50 to 69 and y 60 to 71, so
  // kOver lies 5,3 inside it; kAway is outside both the button and the other control.
  static constexpr Point kOver{55, 63};
  static constexpr Point kAway{200, 200};

  void Key(int key, bool repeat = false) {
    system.PushKey(Id(form), key, false, repeat);
    app.ProcessMessages();
  }

  // The order matters: the form comes before the controls that take it as owner, and the log
  // before the probe that writes to it, so each is destroyed after its users.
  TestForm form{app};
  PictureButton button{form};
  std::vector<std::string> log;
  Probe other{form, "other", log, {0, 300, 20, 20}, true};
  int clicks = 0;
  PictureButton::State stateInClick = PictureButton::State::stDefault;
};

TEST_F(PictureButtonTest, TakesTheSizeOfItsNormalPicture) {
  EXPECT_EQ(button.Bounds(), (Rect{50, 60, 20, 12}));
  // With AutoSize off, a 30x8 picture leaves the 20x12 bounds alone.
  button.AutoSize = false;
  button.Picture = Plain(30, 8, kNormal);
  button.PicturesChanged();
  EXPECT_EQ(button.Bounds(), (Rect{50, 60, 20, 12}));
}

TEST_F(PictureButtonTest, StatesFollowThePointerAndClicksOnlyOnReleaseOverIt) {
  enum Step { Over, Away, Press, Release, LeaveWindow };
  using State = PictureButton::State;
  const struct {
    const char* name;
    std::vector<Step> steps;
    State state;
    int clicks;
  } cases[] = {
      {"pointer over", {Over}, State::stEnter, 0},
      {"pointer away again", {Over, Away}, State::stDefault, 0},
      {"pressed", {Over, Press}, State::stDown, 0},
      {"released over it", {Over, Press, Release}, State::stEnter, 1},
      {"released away from it", {Over, Press, Away, Release}, State::stDefault, 0},
      {"dragged out and back", {Over, Press, Away, Over}, State::stDown, 0},
      {"dragged out, back and released", {Over, Press, Away, Over, Release}, State::stEnter, 1},
      {"pressed elsewhere, released over it", {Away, Press, Over, Release}, State::stEnter, 0},
      {"pointer leaves the window", {Over, LeaveWindow}, State::stDefault, 0},
  };
  // Indexed by the state's number, so stDefault, stEnter and stDown must stay 0, 1 and 2.
  const Colour looks[] = {kNormal, kEnter, kDown};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one button, and the one before may have ended over it or with it pressed.
    // The move away is handled before the count is cleared, so nothing left over counts for this
    // case.
    system.PushMouseMove(Id(form), kAway);
    app.ProcessMessages();
    clicks = 0;
    // Presses and releases carry a position of their own, so the last one moved to is kept for
    // them: after Over, Press, Away the release is sent at 200,200.
    Point at = kAway;
    for (const Step step : c.steps) {
      switch (step) {
        case Over:
        case Away:
          at = step == Over ? kOver : kAway;
          system.PushMouseMove(Id(form), at);
          break;
        case Press: system.PushMouseDown(Id(form), at); break;
        case Release: system.PushMouseUp(Id(form), at); break;
        case LeaveWindow: system.PushSimple(Id(form), Event::Type::MouseLeave); break;
      }
    }
    app.ProcessMessages();
    EXPECT_EQ(button.GetState(), c.state);
    EXPECT_EQ(clicks, c.clicks);
    // Pixel 2,2 of the button: inside its picture, but short of the focus frame, which begins at
    // 3,3.
    EXPECT_EQ(Pixel(form, 52, 62), looks[static_cast<int>(c.state)]);
  }
}

TEST_F(PictureButtonTest, TheClickHandlerSeesThePointerOverLook) {
  system.PushClick(Id(form), kOver);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
  // The field starts as stDefault, so stEnter was written by the handler: the button has left
  // stDown before it calls OnClick.
  EXPECT_EQ(stateInClick, PictureButton::State::stEnter);
}

TEST_F(PictureButtonTest, AnEmptyPictureShowsNothing) {
  button.PicEnter = Bitmap{};
  button.PicturesChanged();
  system.PushMouseMove(Id(form), kOver);
  app.ProcessMessages();
  EXPECT_EQ(button.GetState(), PictureButton::State::stEnter);
  // The state changes as usual, but the normal picture does not stand in for the empty one.
  EXPECT_EQ(Pixel(form, 52, 62), kButtonFace);
}

TEST_F(PictureButtonTest, ReturnOrSpaceWithTheFocusPressItOncePerPress) {
  using platform::keys::kReturn, platform::keys::kSpace;
  const struct {
    const char* name;
    bool focused;
    int key;
    bool held;  // its repetitions follow
    int clicks;
  } cases[] = {
      {"return", true, kReturn, false, 1},
      {"space", true, kSpace, false, 1},
      {"escape", true, platform::keys::kEscape, false, 0},
      {"down", true, platform::keys::kDown, false, 0},
      {"return held down", true, kReturn, true, 1},
      {"space held down", true, kSpace, true, 1},
      {"return on another control", false, kReturn, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cast gives both branches one type; a PictureButton pointer and a Probe pointer have none
    // in common.
    form.SetFocus(c.focused ? static_cast<toolkit::Control*>(&button) : &other);
    clicks = 0;
    log.clear();
    Key(c.key);
    // A held key is one press and then three repeats, of which only the press may click.
    for (int i = 0; c.held && i < 3; ++i) Key(c.key, true);
    EXPECT_EQ(clicks, c.clicks);
    // The button used Return and Space, repeated or not: they reach nobody else.
    EXPECT_EQ(log.empty(), c.focused);
  }
}

TEST_F(PictureButtonTest, TabReachesItAndAClickLeavesTheFocusWhereItWas) {
  form.SetFocus(&other);
  system.PushClick(Id(form), kOver);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.FocusedControl(), &other);

  Key(platform::keys::kTab);
  EXPECT_EQ(form.FocusedControl(), &button);
  Key(platform::keys::kTab);
  EXPECT_EQ(form.FocusedControl(), &other);
  // Disabled, the button drops out of the tab order, so Tab from the other control comes back to
  // that control.
  button.SetEnabled(false);
  Key(platform::keys::kTab);
  EXPECT_EQ(form.FocusedControl(), &other);
}

// A dotted frame three pixels inside the edge, black at its top-left corner,
// over whatever picture the state shows; nothing else changes.
TEST_F(PictureButtonTest, OnlyTheFocusedButtonShowsADottedFrameOverItsPicture) {
  const Rect b = button.Bounds();
  // For the 20x12 button this is 14x6 at 3,3, so the frame runs along x 3 and 16 and y 3 and 8.
  const Rect mark{3, 3, b.width - 6, b.height - 6};
  const auto onMark = [&](int x, int y) {
    const bool inside = mark.Contains({x, y});
    const bool edge =
        x == mark.left || x == mark.Right() - 1 || y == mark.top || y == mark.Bottom() - 1;
    return inside && edge;
  };
  const auto expectLook = [&](Colour picture, bool marked) {
    // Counted rather than expected one by one, so a wrong look gives one failure and not up to
    // 240.
    int wrong = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        // The dots alternate by the distance from the mark's corner: 3,3 gives 0 and is black, 4,3
        // gives 1 and is white, and so is 3,4.
        const Colour dot = (x - mark.left + y - mark.top) % 2 == 0 ? base::kBlack : base::kWhite;
        const Colour expected = marked && onMark(x, y) ? dot : picture;
        if (Pixel(form, b.left + x, b.top + y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  };
  expectLook(kNormal, false);
  Key(platform::keys::kTab);
  ASSERT_EQ(form.FocusedControl(), &button);
  expectLook(kNormal, true);
  system.PushMouseMove(Id(form), kOver);
  system.PushMouseDown(Id(form), kOver);
  app.ProcessMessages();
  expectLook(kDown, true);
  system.PushMouseUp(Id(form), kOver);
  app.ProcessMessages();
  expectLook(kEnter, true);
  // The pointer has not moved, so the enter picture stays and only the frame goes with the focus.
  Key(platform::keys::kTab);
  expectLook(kEnter, false);
}

TEST_F(PictureButtonTest, APressWhileTheLastOneIsHandledIsNotCounted) {
  // The handler runs a loop of its own, as a box or a session does, in which
  // the button is pressed again by the key and by the mouse.
  button.OnClick = [this] {
    // A nested click would still be counted here before returning, so it would show as 2 below,
    // and the return keeps it from pushing further events without end.
    if (++clicks > 1) return;
    system.PushKey(Id(form), platform::keys::kReturn);
    system.PushClick(Id(form), kOver);
    app.ProcessMessages();
  };
  form.SetFocus(&button);
  Key(platform::keys::kReturn);
  EXPECT_EQ(clicks, 1);
  // Handled, the next press counts again.
  button.OnClick = [this] { ++clicks; };
  Key(platform::keys::kSpace);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace varnel::tests
