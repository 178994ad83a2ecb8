/*
 * Gives toolkit tests a form and a control whose overrides count, log or forward the calls they
 * get, and a fixture owning the fake window system and the application on top of it. A test shows
 * a form, pushes events into the fake system and lets the application process them. It then reads
 * the counters, the shared log or the fake window's pixels.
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

using namespace varnel::platform;

// A form whose overridable steps are set by the test.
class TestForm : public Form {
 public:
  explicit TestForm(Application& app, Rect bounds = {0, 0, 300, 400}) : Form(app) {
    SetBounds(bounds);
  }

  // Hooks may stay unset: painting and keys then do nothing, and a close query is answered with
  // yes.
  std::function<void(Canvas&)> onPaint;
  std::function<bool()> onCloseQuery;
  std::function<void(int)> onKey;
  int closed = 0;
  int shown = 0;
  int activated = 0;
  std::vector<bool> focusChanges;

 protected:
  void Paint(Canvas& canvas) override {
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
class Probe : public Control {
 public:
  // The log is kept by pointer, so it must outlive the control. Probes given the same log show the
  // order of calls across controls.
  Probe(Form& owner, std::string name, std::vector<std::string>& log, Rect bounds,
        bool focusable = false)
      : Control(owner), m_name(std::move(name)), m_log(&log), m_focusable(focusable) {
    SetBounds(bounds);
  }

  void Paint(Canvas&) override {}
  void MouseDown(Point p, MouseButton, int clicks) override {
    // Any count above one is written as x2, so a double click at 5,3 on "a" reads "a down 5,3 x2".
    Log("down " + At(p) + (clicks > 1 ? " x2" : ""));
  }
  void MouseUp(Point p, MouseButton) override { Log("up " + At(p)); }
  void MouseMove(Point p) override { Log("move " + At(p)); }
  void MouseEnter() override { Log("enter"); }
  void MouseLeave() override { Log("leave"); }
  void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
  bool KeyDown(int key) override {
    Log("key " + std::to_string(key));
    return true;
  }
  bool CanFocus() const override { return m_focusable; }

 private:
  static std::string At(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  void Log(const std::string& what) { m_log->push_back(m_name + " " + what); }

  std::string m_name;
  std::vector<std::string>* m_log;
  bool m_focusable;
};

class UiTest : public ::testing::Test {
 protected:
  // Must come before app, which is built from it and from its boxes and is destroyed first.
  tests::FakeWindowSystem system;
  Application app{system, &system.boxes};

  // Native() is dereferenced unchecked, so the form must have its native window by now.
  WindowId Id(const Form& form) const { return form.Native()->Id(); }
  tests::FakeWindow& Window(const Form& form) const { return system.Of(form.Native()); }
  Colour Pixel(const Form& form, int x, int y) const { return Window(form).Pixel(x, y); }
  // Shows the form and handles what showing it queued (its focus).
  void ShowAndSettle(Form& form) {
    form.Show();
    app.ProcessMessages();
  }
};

}  // namespace varnel::tests
