/*
 * Drives forms with events queued in a fake window system and checks where mouse, keys, focus,
 * closing and painting end up. A test pushes events, lets app.ProcessMessages() deliver them, and
 * then compares a log written by the probe controls and the form's key handler, or asks the form
 * and its window for their state. Events pushed together are handled in that order. One fixture
 * has two controls for routing, the other four for the order in which the focus moves.
 */
#include "toolkit/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using base::Rect;
using platform::Event;
using toolkit::Control;

namespace {

using Log = std::vector<std::string>;

// The form and the log are declared before the probes, so they are built first and destroyed last.
// The constructor's body runs once the probes exist, and clears the log so that a test sees only
// what it causes itself.
class FormTest : public UiTest {
 protected:
  FormTest() {
    form.onKey = [this](int key) { log.push_back("form " + std::to_string(key)); };
    ShowAndSettle(form);
    log.clear();
  }

  TestForm form{app};
  Log log;
  Probe a{form, "A", log, {10, 10, 50, 50}, true};
  Probe b{form, "B", log, {100, 10, 50, 50}};
};

TEST_F(FormTest, PressedControlKeepsTheMouseUntilRelease) {
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseDown(Id(form), {20, 20});
  system.PushMouseMove(Id(form), {110, 20});
  system.PushMouseUp(Id(form), {110, 20});
  system.PushMouseMove(Id(form), {120, 20});
  system.PushSimple(Id(form), Event::Type::MouseLeave);
  app.ProcessMessages();
  // Enter and leave follow the pointer even while A is held, but moves and the release go to A in
  // its own coordinates, outside its bounds: 110 - 10 = 100. After the release, the move at 120
  // reaches B as 120 - 100 = 20.
  EXPECT_EQ(log, (Log{"A enter", "A move 10,10", "A down 10,10", "A leave", "B enter",
                      "A move 100,10", "A up 100,10", "B move 20,10", "B leave"}));
}

TEST_F(FormTest, ControlDestroyedWhilePressedIsForgotten) {
  auto c = std::make_unique<Probe>(form, "C", log, Rect{200, 200, 20, 20}, true);
  system.PushMouseMove(Id(form), {205, 205});
  system.PushMouseDown(Id(form), {205, 205});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), c.get());
  // The focus and the press must both go with the control. The focus does not move on to A, so the
  // space key, with nothing focused, ends at the form.
  c.reset();
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseUp(Id(form), {20, 20});
  system.PushKey(Id(form), platform::keys::kSpace);
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), nullptr);
  EXPECT_EQ(log, (Log{"C enter", "C move 5,5", "C down 5,5", "A enter", "A move 10,10",
                      "A up 10,10", "form 32"}));
}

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
  // Created after A and overlapping it, so (40, 40) is (10, 10) in C and (30, 30) in A.
  Probe c{form, "C", log, {30, 30, 50, 50}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.SetVisible(k.visible);
    c.SetEnabled(k.enabled);
    log.clear();
    system.PushMouseDown(Id(form), {40, 40});
    system.PushMouseUp(Id(form), {40, 40});
    app.ProcessMessages();
    // The release is the last entry and the press the one before it; enter and leave entries ahead
    // of them may differ by case.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], k.receiver);
  }
}

TEST_F(FormTest, WheelGoesToTheControlUnderThePointer) {
  form.SetFocus(&a);
  // No move comes first and A has the focus, so only the wheel event's own position can lead to B.
  system.PushWheel(Id(form), {110, 20}, -2);
  system.PushWheel(Id(form), {290, 390}, 1);  // over no control
  app.ProcessMessages();
  EXPECT_EQ(log, (Log{"B wheel -2"}));
}

TEST_F(FormTest, ClickFocusesOnlyControlsThatTakeTheFocus) {
  system.PushClick(Id(form), {110, 20});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), nullptr);
  system.PushClick(Id(form), {20, 20});
  system.PushClick(Id(form), {110, 20});
  app.ProcessMessages();
  EXPECT_EQ(form.FocusedControl(), &a);
}

// The form sees a key first when preview is on, and otherwise only when no control has the focus.
// Hiding A takes its focus away, and B takes none, so that key falls to the form. A form hidden by
// its own handler passes the key no further.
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
    // The focus is set before A is hidden, so that hiding takes it from a control that holds it.
    form.SetFocus(c.focusA ? &a : nullptr);
    a.SetVisible(!c.hideA);
    form.onKey = [&](int key) {
      log.push_back("form " + std::to_string(key));
      if (c.formClosesOnKey) form.Hide();
    };
    log.clear();
    system.PushKey(Id(form), platform::keys::kUp);
    app.ProcessMessages();
    EXPECT_EQ(log, c.expected);
    ShowAndSettle(form);
  }
}

// Four controls in creation order; the second never takes the focus.
class FocusTest : public UiTest {
 protected:
  FocusTest() {
    form.onKey = [this](int key) { log.push_back("form " + std::to_string(key)); };
    ShowAndSettle(form);
  }
  // Undoes what the case before hid or disabled; callers then set the focus, so each case starts
  // from a known one.
  void ShowAndEnableAll() {
    for (Control* control : controls) {
      control->SetVisible(true);
      control->SetEnabled(true);
    }
  }
  // -1 for none.
  Control* At(int index) { return index < 0 ? nullptr : controls[index]; }
  int IndexOf(const Control* control) const {
    for (int i = 0; i < 4; ++i) {
      if (controls[i] == control) return i;
    }
    return -1;
  }

  TestForm form{app};
  Log log;
  Probe p0{form, "P0", log, {0, 0, 10, 10}, true};
  Probe p1{form, "P1", log, {20, 0, 10, 10}, false};
  Probe p2{form, "P2", log, {40, 0, 10, 10}, true};
  Probe p3{form, "P3", log, {60, 0, 10, 10}, true};
  Control* const controls[4] = {&p0, &p1, &p2, &p3};
};

// Tab walks the controls in order, round the ends, and stops at the first that is visible, enabled
// and takes the focus; shift walks backwards. From P2 with shift it passes P1 and stops at P0. The
// key is used up even when the focus comes back to where it began, and reaches the form only when
// no control can take it.
TEST_F(FocusTest, TabAndShiftTabCycleOverTheControlsThatTakeTheFocus) {
  const struct {
    const char* name;
    int from;  // -1: none
    bool shift;
    std::vector<int> hidden;
    std::vector<int> disabled;
    int expected;
    Log log;  // what the key reached besides the focus
  } cases[] = {
      {"tab from none: the first", -1, false, {}, {}, 0, {}},
      {"shift+tab from none: the last", -1, true, {}, {}, 3, {}},
      {"tab passes over one that takes no focus", 0, false, {}, {}, 2, {}},
      {"shift+tab passes over it backwards", 2, true, {}, {}, 0, {}},
      {"tab round the end", 3, false, {}, {}, 0, {}},
      {"shift+tab round the start", 0, true, {}, {}, 3, {}},
      {"tab passes over a hidden control", 0, false, {2}, {}, 3, {}},
      {"tab passes over a disabled control", 0, false, {}, {2}, 3, {}},
      {"the only one that takes it keeps it", 2, false, {0}, {3}, 2, {}},
      {"none takes it: the form gets the key", -1, false, {0, 2}, {3}, -1, {"form 9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowAndEnableAll();
    form.SetFocus(At(c.from));
    for (int i : c.hidden) controls[i]->SetVisible(false);
    for (int i : c.disabled) controls[i]->SetEnabled(false);
    log.clear();
    system.PushKey(Id(form), platform::keys::kTab, c.shift);
    app.ProcessMessages();
    EXPECT_EQ(IndexOf(form.FocusedControl()), c.expected);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(FocusTest, AHiddenOrDisabledControlPassesTheFocusOn) {
  const struct {
    const char* name;
    int focused;
    std::vector<int> hiddenBefore;
    int target;
    bool disable;  // else hide
    int expected;
  } cases[] = {
      {"hidden: to the next that takes it", 0, {}, 0, false, 2},
      {"disabled: to the next", 2, {}, 2, true, 3},
      {"the last: round to the first", 3, {}, 3, false, 0},
      {"none left: to none", 0, {2, 3}, 0, true, -1},
      {"another one hidden: the focus stays", 0, {}, 2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowAndEnableAll();
    for (int i : c.hiddenBefore) controls[i]->SetVisible(false);
    form.SetFocus(At(c.focused));
    if (c.disable) {
      controls[c.target]->SetEnabled(false);
    } else {
      controls[c.target]->SetVisible(false);
    }
    // No ProcessMessages() comes before this: the focus has to move within SetVisible() or
    // SetEnabled() itself.
    EXPECT_EQ(IndexOf(form.FocusedControl()), c.expected);
  }
}

// The listed controls come first, then the others in creation order. {3, 0} gives P3, P0, P1, P2,
// where P1 takes no focus, so Tab from P3 stops at P0, P2 and P3 again. A repeat adds nothing: {2,
// 2, 0} gives P2, P0, P1, P3.
TEST_F(FocusTest, ATabOrderWalksItsControlsFirstThenTheRestInCreationOrder) {
  const struct {
    const char* name;
    std::vector<int> order;
    int from;  // -1: none
    bool shift;
    std::vector<int> stops;  // where each Tab in turn puts the focus
  } cases[] = {
      {"none set: creation order", {}, 0, false, {2, 3, 0}},
      {"listed first", {3, 0}, 3, false, {0, 2, 3}},
      {"shift+tab backwards", {3, 0}, 3, true, {2, 0, 3}},
      {"from none: the first listed", {3, 0}, -1, false, {3, 0}},
      {"shift+tab from none: the last of the rest", {3, 0}, -1, true, {2, 0}},
      {"listed twice: once", {2, 2, 0}, 0, false, {3, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Control*> order;
    for (int i : c.order) order.push_back(controls[i]);
    form.SetTabOrder(order);
    form.SetFocus(At(c.from));
    std::vector<int> stops;
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      system.PushKey(Id(form), platform::keys::kTab, c.shift);
      app.ProcessMessages();
      stops.push_back(IndexOf(form.FocusedControl()));
    }
    EXPECT_EQ(stops, c.stops);
  }
}

TEST_F(FocusTest, TheTabOrderHoldsOnlyLiveControlsOfTheForm) {
  TestForm otherForm{app};
  Probe foreign{otherForm, "foreign", log, {0, 0, 10, 10}, true};
  auto gone = std::make_unique<Probe>(form, "gone", log, Rect{80, 0, 10, 10}, true);
  form.SetTabOrder({&foreign, gone.get(), &p2});
  // Destroyed after the order was set, so the form has to drop it from an order it already holds.
  // The foreign control is left out too, which leaves P2, P0, P1, P3.
  gone.reset();
  form.SetFocus(&p2);
  std::vector<int> stops;
  for (int i = 0; i < 3; ++i) {
    system.PushKey(Id(form), platform::keys::kTab);
    app.ProcessMessages();
    stops.push_back(IndexOf(form.FocusedControl()));
  }
  EXPECT_EQ(stops, (std::vector<int>{0, 3, 2}));
  // A control that goes passes the focus on in the same order.
  form.SetFocus(&p2);
  p2.SetVisible(false);
  EXPECT_EQ(form.FocusedControl(), &p0);
}

TEST_F(FormTest, CloseAsksFirst) {
  TestForm other{app};
  ShowAndSettle(other);
  // The row that ends the app comes last, since the rows before it expect Terminated() to be
  // false. Closing the fixture's form ends the app; closing the other one does not.
  const struct {
    const char* name;
    bool main;
    bool allow;
  } cases[] = {
      {"refused", false, false},
      {"allowed", false, true},
      {"main refused", true, false},
      {"main allowed", true, true},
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

TEST_F(FormTest, DisabledFormTakesNoInputButStillPaints) {
  form.SetFocus(&a);
  form.SetEnabled(false);
  // Counted once the form is disabled; of the five events below only the expose may add a present.
  const int presents = Window(form).Presents();
  system.PushClick(Id(form), {20, 20});
  system.PushKey(Id(form), platform::keys::kDown);
  system.PushWheel(Id(form), {20, 20}, 1);
  system.PushClose(Id(form));
  system.PushSimple(Id(form), Event::Type::Expose);
  app.ProcessMessages();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(Window(form).Presents(), presents + 1);
}

TEST_F(FormTest, SuspendedPaintingPresentsNothingUntilResumed) {
  const int presents = Window(form).Presents();
  form.SetPaintingSuspended(true);
  form.Invalidate();
  system.PushSimple(Id(form), Event::Type::Expose);
  app.ProcessMessages();
  form.Repaint();
  EXPECT_EQ(Window(form).Presents(), presents);
  EXPECT_TRUE(form.PaintingSuspended());

  // No new Invalidate() follows: resuming alone has to bring the window up to date, with one
  // present for all that was held back.
  form.SetPaintingSuspended(false);
  app.ProcessMessages();
  EXPECT_EQ(Window(form).Presents(), presents + 1);
}

TEST_F(FormTest, DisablingTheFormTakesThePointerFromItsControls) {
  system.PushMouseMove(Id(form), {20, 20});
  system.PushMouseDown(Id(form), {20, 20});
  app.ProcessMessages();
  // Disabling ends A's hover and press at once, and enabling again restores neither.
  form.SetEnabled(false);
  form.SetEnabled(true);
  system.PushMouseUp(Id(form), {110, 20});
  app.ProcessMessages();
  // The release goes to the control under the pointer, not to the one pressed.
  EXPECT_EQ(log, (Log{"A enter", "A move 10,10", "A down 10,10", "A leave", "B up 10,10"}));
}

TEST_F(FormTest, WindowEventsReachTheForm) {
  // Showing the form counts as an activation, so both records start afresh. Each gain is reported,
  // even a second one in a row.
  form.activated = 0;
  form.focusChanges.clear();
  system.PushSimple(Id(form), Event::Type::FocusLost);
  system.PushSimple(Id(form), Event::Type::FocusGained);
  system.PushSimple(Id(form), Event::Type::FocusGained);
  app.ProcessMessages();
  EXPECT_EQ(form.focusChanges, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(form.activated, 2);
}

TEST_F(FormTest, ShowCreatesTheWindowOnce) {
  // Full screen overrides the bounds given here with the fake screen's 1024 by 768.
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

  // Taken after the first show, so a second window made on showing again would raise the count.
  const int created = system.WindowsCreated();
  full.Hide();
  EXPECT_FALSE(Window(full).Shown());
  ShowAndSettle(full);
  EXPECT_EQ(system.WindowsCreated(), created);
  EXPECT_EQ(full.shown, 2);
}

TEST_F(FormTest, CentresOnTheScreen) {
  form.SetClientSize(640, 480);
  form.CentreOnScreen();
  // (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144; the window already shown must follow.
  EXPECT_EQ(form.Bounds(), (Rect{192, 144, 640, 480}));
  EXPECT_EQ(Window(form).Bounds(), form.Bounds());
}

}  // namespace
}  // namespace varnel::tests
