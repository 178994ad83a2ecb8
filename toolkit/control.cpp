#include "toolkit/control.h"

#include "toolkit/form.h"

namespace varnel::platform {

// A new control starts with its form's font, as controls that follow their
// parent's font do.
Control::Control(Form& owner) : m_owner(&owner), m_font(owner.Font()) { m_owner->AddControl(this); }

Control::~Control() { m_owner->RemoveControl(this); }

void Control::SetBounds(const Rect& bounds) {
  if (bounds == m_bounds) return;
  m_bounds = bounds;
  Invalidate();
}

void Control::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (!visible) m_owner->GiveUpFocus(this);
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (!enabled) m_owner->GiveUpFocus(this);
  Invalidate();
}

void Control::SetFont(const FontSpec& font) {
  m_font = font;
  Invalidate();
}

// The form composes its whole picture at once, so the control's area is not
// tracked separately.
void Control::Invalidate() { m_owner->Invalidate(); }

void Control::MouseDown(Point, MouseButton, int) {}
void Control::MouseUp(Point, MouseButton) {}
void Control::MouseMove(Point) {}
void Control::MouseEnter() {}
void Control::MouseLeave() {}
void Control::MouseWheel(int) {}
bool Control::KeyDown(int) { return false; }

}  // namespace varnel::platform
