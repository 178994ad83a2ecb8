#include "toolkit/control.h"

#include "toolkit/form.h"

namespace varnel::toolkit {

// A new control starts with its form's font, as controls that follow their
// parent's font do.
Control::Control(Form& owner) : m_owner(&owner), m_font(owner.Font()) { m_owner->AddControl(this); }

Control::~Control() { m_owner->RemoveControl(this); }

void Control::SetBounds(const base::Rect& bounds) {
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

void Control::SetFont(const platform::FontSpec& font) {
  m_font = font;
  Invalidate();
}

// The form composes its whole picture at once, so the control's area is not
// tracked separately.
void Control::Invalidate() { m_owner->Invalidate(); }

void Control::MouseDown(base::Point, platform::MouseButton, int) {}
void Control::MouseUp(base::Point, platform::MouseButton) {}
void Control::MouseMove(base::Point) {}
void Control::MouseEnter() {}
void Control::MouseLeave() {}
void Control::MouseWheel(int) {}
bool Control::KeyDown(int) { return false; }

}  // namespace varnel::toolkit
