/*
 * Lets tests watch the toolkit from both ends: input is pushed into a fake window system, the
 * application hands it on to forms and controls when it processes its messages, and what arrives
 * is kept in counters, lists and logs. The form takes its behaviour from functions a test sets,
 * and the probe control writes its calls to a log the test owns. Several probes can share one log,
 * which then shows the order of calls between them.
 */
#pragma once
// Small forms and controls that record what reaches them, over the fake
// window system.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace varnel::tests {

// A form whose overridable steps are set by the test.
class TestForm : public toolkit::Form {
 public:
  explicit TestForm(toolkit::Application& app, base::Rect bounds = {0, 0, 300, 400})
      : toolkit::Form(app) {
    SetBounds(bounds);
  }

  // Each of these may be left unset: painting then draws nothing, the close query answers true and
  // keys are dropped.
  std::function<void(toolkit::Canvas&)> onPaint;
  std::function<bool()> onCloseQuery;
  std::function<void(int)> onKey;
  int closed = 0;
  int shown = 0;
  int activated = 0;
  // One element for each change, in the order they came.
  std::vector<bool> focusChanges;

 protected:
  void Paint(toolkit::Canvas& canvas) override {
    if (onPaint) onPaint(canvas);
  }
  bool CloseQuery() override { return onCloseQuery ? onCloseQuery() : true; }
  void Closed() override { ++closed; }
  void Shown() override { ++shown; }
  void Activated() override { ++activated; }
  void KeyDown(int key) override {
    if (onKey) onKey(key);
  }
  void FocusChanged(bool focused) override { focusChanges.push_back(focused); }
};

// A control that writes every call it gets into a shared log, as
// "name what x,y".
class Probe : public toolkit::Control {
 public:
  Probe(toolkit::Form& owner, std::string name, std::vector<std::string>& log, base::Rect bounds,
        bool focusable = false)
      : toolkit::Control(owner), m_name(std::move(name)), m_log(&log), m_focusable(focusable) {
    SetBounds(bounds);
  }

  void Paint(toolkit::Canvas&) override {}
  void MouseDown(base::Point p, platform::MouseButton, int clicks) override {
    // Every count above 1 is logged as x2, so a third click looks like a second.
    Log("down " + At(p) + (clicks > 1 ? " x2" : ""));
  }
  void MouseUp(base::Point p, platform::MouseButton) override { Log("up " + At(p)); }
  void MouseMove(base::Point p) override { Log("move " + At(p)); }
  void MouseEnter() override { Log("enter"); }
  void MouseLeave() override { Log("leave"); }
  void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
  bool KeyDown(int key) override {
    Log("key " + std::to_string(key));
    return true;
  }
  bool CanFocus() const override { return m_focusable; }

 private:
  static std::string At(base::Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  void Log(const std::string& what) { m_log->push_back(m_name + " " + what); }

  std::string m_name;
  // Not owned: the log must outlive the probe.
  std::vector<std::string>* m_log;
  bool m_focusable;
};

class UiTest : public ::testing::Test {
 protected:
  // Declared before the application, which is given the system and its boxes and so must be
  // destroyed first.
  tests::FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};

  platform::WindowId Id(const toolkit::Form& form) const { return form.Native()->Id(); }
  tests::FakeWindow& Window(const toolkit::Form& form) const { return system.Of(form.Native()); }
  // In the window's pixels, not the form's: at scale 2 the form's 10,5 is 20,10 here.
  base::Colour Pixel(const toolkit::Form& form, int x, int y) const {
    return Window(form).Pixel(x, y);
  }
  // Shows the form and handles what showing it queued (its focus).
  void ShowAndSettle(toolkit::Form& form) {
    // Left in the queue, these events would be handled along with the first ones a test pushes and
    // could turn up in its log.
    form.Show();
    app.ProcessMessages();
  }
};

}  // namespace varnel::tests
