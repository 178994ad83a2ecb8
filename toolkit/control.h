#pragma once
// A control drawn by the program itself on its form's picture.

#include "base/geometry.h"
#include "platform/font.h"
#include "platform/window_system.h"
#include "toolkit/canvas.h"

namespace varnel::toolkit {

class Form;

class Control {
 public:
  // Registers the control with its form; controls are painted and hit-tested
  // in creation order (later ones on top).
  explicit Control(Form& owner);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& Owner() const { return *m_owner; }

  const base::Rect& Bounds() const { return m_bounds; }  // in the form's client area
  void SetBounds(const base::Rect& bounds);
  bool Visible() const { return m_visible; }
  void SetVisible(bool visible);
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  const platform::FontSpec& Font() const { return m_font; }
  void SetFont(const platform::FontSpec& font);

  // Asks the form to show the control anew at the next paint.
  void Invalidate();

  // Called by the form. The canvas has its origin at the control's top-left
  // and is clipped to the control.
  virtual void Paint(Canvas& canvas) = 0;
  virtual void MouseDown(base::Point local, platform::MouseButton button, int clicks);
  virtual void MouseUp(base::Point local, platform::MouseButton button);
  virtual void MouseMove(base::Point local);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseWheel(int delta);
  // True when the control used the key.
  virtual bool KeyDown(int key);
  // Whether Tab gives the control the keyboard focus.
  virtual bool CanFocus() const { return false; }
  // Whether a click gives it the focus as well.
  virtual bool FocusOnClick() const { return CanFocus(); }
  // Whether a key held down reaches it again at each repetition; a control
  // that acts once per press does not want them.
  virtual bool TakesKeyRepeats() const { return true; }
  // Whether it can have the focus now: focusable, visible and enabled.
  bool TakesFocus() const { return CanFocus() && m_visible && m_enabled; }

 private:
  Form* m_owner;
  base::Rect m_bounds;
  bool m_visible = true;
  bool m_enabled = true;
  platform::FontSpec m_font;
};

}  // namespace varnel::toolkit
