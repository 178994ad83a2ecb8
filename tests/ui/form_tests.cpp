/*
 * Checks how a form routes window events to itself and its controls. A test pushes events into the
 * fake window system's queue, and nothing happens until app.ProcessMessages() delivers them. The
 * two probes and the form's key handler append to one shared log, so a single comparison proves
 * receiver, coordinates and order together. Other tests read the form's own counters or the fake
 * window behind it, such as its number of presents.
 */
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace varnel::platform {
namespace {

using Log = std::vector<std::string>;

// The probes are built from the form and the log, so both must be declared before them;
// destruction in reverse order then removes the probes while the form still exists.
class FormTest : public UiTest {
 protected:
  // The log is cleared after the form is shown, so a test's expected entries start with its own
  // events.
  FormTest() {
    form.onKey = [this](int key) { log.push_back("form " + std::to_string(key)); };
    ShowAndSettle(form);
    log.clear();
  }

  TestForm form{app};
  Log log;
  // Rectangles are left, top, width, height, and probes log positions relative to their own
  // corner: client point 20,20 is 10,10 in A. The final true lets A take the focus, which B does
  // not.
  Probe a{form, "A", log, {10, 10, 50, 50}, true};
  Probe b{form, "B", log, {100, 10, 50, 50}};
};

// While the button is down, moves and the release go to A even over B, still in A's coordinates:
// 110 - 10 gives "A move 100,10". Enter and leave nevertheless follow the pointer. After the
// release B gets the moves, 120 - 100 giving "B move 20,10".
TEST_F(FormTest, PressedControlKeepsTheMouseUntilRelease) {
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseDown(Id(form), {20, 20});
  system.PushMouseMove(Id(form), {110, 20});
  system.PushMouseUp(Id(form), {110, 20});
  system.PushMouseMove(Id(form), {120, 20});
  system.PushSimple(Id(form), Event::Type::MouseLeave);
  app.ProcessMessages();
  EXPECT_EQ(log, (Log{"A enter", "A move 10,10", "A down 10,10", "A leave", "B enter",
                      "A move 100,10", "A up 100,10", "B move 20,10", "B leave"}));
}

// C is both pressed and focused when it is destroyed, so the form must drop both references. The
// release then goes to A, under the pointer, and the space key falls to the form as "form 32". No
// "C leave" is expected.
TEST_F(FormTest, ControlDestroyedWhilePressedIsForgotten) {
  auto c = std::make_unique<Probe>(form, "C", log, Rect{200, 200, 20, 20}, true);
  system.PushMouseMove(Id(form), {205, 205});
  system.PushMouseDown(Id(form), {205, 205});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), c.get());
  c.reset();
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseUp(Id(form), {20, 20});
  system.PushKey(Id(form), keys::kSpace);
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), nullptr);
  EXPECT_EQ(log, (Log{"C enter", "C move 5,5", "C down 5,5", "A enter", "A move 10,10",
                      "A up 10,10", "form 32"}));
}

// C covers part of A, and the point 40,40 lies in both: 10,10 within C and 30,30 within A. A
// hidden or disabled control lets the press through to the one below.
TEST_F(FormTest, MouseGoesToTheTopmostVisibleEnabledControl) {
  const struct {
    const char* name;
    bool visible;
    bool enabled;
    const char* receiver;
  } cases[] = {
      {"later control on top", true, true, "C down 10,10"},
      {"hidden", false, true, "A down 30,30"},
      {"disabled", true, false, "A down 30,30"},
  };
  Probe c{form, "C", log, {30, 30, 50, 50}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.SetVisible(k.visible);
    c.SetEnabled(k.enabled);
    log.clear();
    system.PushMouseDown(Id(form), {40, 40});
    system.PushMouseUp(Id(form), {40, 40});
    app.ProcessMessages();
    ASSERT_GE(log.size(), 2u);
    // The down is the last entry but one, just before the up; enter or leave entries ahead of it
    // do not matter.
    EXPECT_EQ(log[log.size() - 2], k.receiver);
  }
}

// A has the focus, yet the wheel turn over B goes to B. The turn over bare form is logged by no
// control.
TEST_F(FormTest, WheelGoesToTheControlUnderThePointer) {
  form.SetFocus(&a);
  system.PushWheel(Id(form), {110, 20}, -2);
  system.PushWheel(Id(form), {290, 390}, 1);  // over no control
  app.ProcessMessages();
  EXPECT_EQ(log, (Log{"B wheel -2"}));
}

// A click on B neither sets the focus nor takes it away from A.
TEST_F(FormTest, ClickFocusesOnlyControlsThatTakeTheFocus) {
  system.PushClick(Id(form), {110, 20});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), nullptr);
  system.PushClick(Id(form), {20, 20});
  system.PushClick(Id(form), {110, 20});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), &a);
}

// With preview on, the form sees the key before the focused control. With it off, the form gets
// the key only when no visible control has the focus. A form that hides itself during the preview
// stops the key from going on to A.
TEST_F(FormTest, KeysReachTheFormAndTheFocusedControl) {
  const struct {
    const char* name;
    bool preview;
    bool focusA;
    bool hideA;
    bool formClosesOnKey;
    Log expected;
  } cases[] = {
      {"preview first", true, true, false, false, {"form 38", "A key 38"}},
      {"focused control only", false, true, false, false, {"A key 38"}},
      {"no focused control", false, false, false, false, {"form 38"}},
      {"preview, no focused control", true, false, false, false, {"form 38"}},
      {"focused control hidden", false, true, true, false, {"form 38"}},
      {"form closed by the preview", true, true, false, true, {"form 38"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.SetKeyPreview(c.preview);
    form.SetFocus(c.focusA ? &a : nullptr);
    // Hiding comes after focusing, so the hidden case covers a control that vanishes while it has
    // the focus.
    a.SetVisible(!c.hideA);
    form.onKey = [&](int key) {
      log.push_back("form " + std::to_string(key));
      if (c.formClosesOnKey) form.Hide();
    };
    log.clear();
    system.PushKey(Id(form), keys::kUp);
    app.ProcessMessages();
    EXPECT_EQ(log, c.expected);
    // The handler may have hidden the form, and the next case needs it on screen again.
    ShowAndSettle(form);
  }
}

// A refusal keeps the form visible and uncounted as closed. Closing the main form also terminates
// the application, which is why that case comes last: the others expect Terminated() to be false.
TEST_F(FormTest, CloseAsksFirst) {
  TestForm other{app};
  ShowAndSettle(other);
  const struct {
    const char* name;
    bool main;
    bool allow;
  } cases[] = {
      {"refused", false, false}, {"allowed", false, true},
      {"main refused", true, false}, {"main allowed", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm& target = c.main ? form : other;
    ShowAndSettle(target);
    target.closed = 0;
    target.onCloseQuery = [&] { return c.allow; };
    system.PushClose(Id(target));
    app.ProcessMessages();
    EXPECT_EQ(target.Visible(), !c.allow);
    EXPECT_EQ(target.closed, c.allow ? 1 : 0);
    EXPECT_EQ(app.Terminated(), c.main && c.allow);
  }
}

// Clicks, keys, wheel turns and even the close request are swallowed, so the form stays visible.
// The expose event alone gets through and accounts for the one extra present.
TEST_F(FormTest, DisabledFormTakesNoInputButStillPaints) {
  form.SetFocus(&a);
  form.SetEnabled(false);
  const int presents = Window(form).Presents();
  system.PushClick(Id(form), {20, 20});
  system.PushKey(Id(form), keys::kDown);
  system.PushWheel(Id(form), {20, 20}, 1);
  system.PushClose(Id(form));
  system.PushSimple(Id(form), Event::Type::Expose);
  app.ProcessMessages();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(Window(form).Presents(), presents + 1);
}

// Invalidate, an expose event and a direct Repaint all present nothing while painting is
// suspended. Resuming makes up for them with one present, not one for each request.
TEST_F(FormTest, SuspendedPaintingPresentsNothingUntilResumed) {
  const int presents = Window(form).Presents();
  form.SetPaintingSuspended(true);
  form.Invalidate();
  system.PushSimple(Id(form), Event::Type::Expose);
  app.ProcessMessages();
  form.Repaint();
  EXPECT_EQ(Window(form).Presents(), presents);
  EXPECT_TRUE(form.PaintingSuspended());

  form.SetPaintingSuspended(false);
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), presents + 1);
}

// Had A kept the mouse, the release would read "A up 100,10". Enabling the form again does not
// bring the capture back.
TEST_F(FormTest, DisablingTheFormTakesThePointerFromItsControls) {
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseDown(Id(form), {20, 20});
  app.ProcessMessages();
  form.SetEnabled(false);
  form.SetEnabled(true);
  system.PushMouseUp(Id(form), {110, 20});
  app.ProcessMessages();
  // The release goes to the control under the pointer, not to the one pressed.
  EXPECT_EQ(log, (Log{"A enter", "A move 10,10", "A down 10,10", "A leave", "B up 10,10"}));
}

// A second gain without a loss in between is still reported and counts as another activation. The
// counters are reset first because showing the form may already have changed them.
TEST_F(FormTest, WindowEventsReachTheForm) {
  form.activated = 0;
  form.focusChanges.clear();
  system.PushSimple(Id(form), Event::Type::FocusLost);
  system.PushSimple(Id(form), Event::Type::FocusGained);
  system.PushSimple(Id(form), Event::Type::FocusGained);
  app.ProcessMessages();
  EXPECT_EQ(form.focusChanges, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(form.activated, 2);
}

// Caption, topmost and full screen are set before the first show and must reach the window once it
// is created. Full screen replaces the 640x480 bounds with the 1024x768 screen. Hiding keeps the
// window, so showing again raises the shown count but not the number of windows created.
TEST_F(FormTest, ShowCreatesTheWindowOnce) {
  TestForm full{app, {10, 20, 640, 480}};
  full.SetCaption("Caption");
  full.SetTopmost(true);
  full.SetFullScreen(true);
  ShowAndSettle(full);
  EXPECT_EQ(full.Bounds(), (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(Window(full).Title(), "Caption");
  EXPECT_TRUE(Window(full).Topmost());
  EXPECT_TRUE(Window(full).Shown());
  EXPECT_EQ(full.shown, 1);
  EXPECT_EQ(full.activated, 1);  // the window system gave it the focus
  EXPECT_EQ(Window(full).Picture().width, 1024);

  const int created = system.WindowsCreated();
  full.Hide();
  EXPECT_FALSE(Window(full).Shown());
  ShowAndSettle(full);
  EXPECT_EQ(system.WindowsCreated(), created);
  EXPECT_EQ(full.shown, 2);
}

// On the 1024x768 screen the left edge is (1024 - 640) / 2 = 192 and the top (768 - 480) / 2 =
// 144.
TEST_F(FormTest, CentresOnTheScreen) {
  form.SetClientSize(640, 480);
  form.CentreOnScreen();
  EXPECT_EQ(form.Bounds(), (Rect{192, 144, 640, 480}));
  EXPECT_EQ(Window(form).Bounds(), form.Bounds());
}

}  // namespace
}  // namespace varnel::platform
