#include "toolkit/form.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "toolkit/application.h"
#include "toolkit/control.h"

namespace varnel::toolkit {

using base::Point;
using platform::Event;

Form::Form(Application& app) : m_app(&app) { m_app->AddForm(this); }

Form::~Form() { m_app->RemoveForm(this); }

void Form::SetBounds(const base::Rect& bounds) {
  if (bounds == m_bounds) return;
  m_bounds = bounds;
  if (m_native) m_native->SetBounds(ToWindow(bounds));
  Invalidate();
}

void Form::SetClientSize(int width, int height) {
  SetBounds({m_bounds.left, m_bounds.top, width, height});
}

void Form::CentreOnScreen() {
  const base::Size screen = ScreenSize();
  SetBounds({(screen.width - m_bounds.width) / 2, (screen.height - m_bounds.height) / 2,
             m_bounds.width, m_bounds.height});
}

base::Size Form::ScreenSize() const {
  const base::Size screen = m_app->System().ScreenSize();
  return {screen.width / Scale(), screen.height / Scale()};
}

int Form::Scale() const { return m_presentsFrames ? 1 : m_app->Scale(); }

namespace {

// Rounded toward minus infinity, also for positions left of the screen.
int DownBy(int value, int scale) {
  return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

}  // namespace

base::Rect Form::ToWindow(const base::Rect& bounds) const {
  const int scale = Scale();
  return {bounds.left * scale, bounds.top * scale, bounds.width * scale, bounds.height * scale};
}

base::Rect Form::FromWindow(const base::Rect& bounds) const {
  const int scale = Scale();
  return {DownBy(bounds.left, scale), DownBy(bounds.top, scale), (bounds.width + scale - 1) / scale,
          (bounds.height + scale - 1) / scale};
}

Point Form::FromWindow(Point position) const {
  return {DownBy(position.x, Scale()), DownBy(position.y, Scale())};
}

void Form::SetCaption(std::string utf8) {
  m_caption = std::move(utf8);
  if (m_native) m_native->SetTitle(m_caption);
}

void Form::SetColour(base::Colour colour) {
  m_colour = colour;
  Invalidate();
}

void Form::SetFont(const platform::FontSpec& font) {
  m_font = font;
  Invalidate();
}

void Form::Show() {
  if (m_visible) {
    m_native->Raise();
    return;
  }
  if (!m_native) {
    m_native = m_app->System().CreateWindow(
        {m_caption, ToWindow(m_bounds), m_topmost, m_fullScreen, m_ownerWindow, m_presentsFrames});
    // The window system decides where a full-screen window goes.
    m_bounds = FromWindow(m_native->Bounds());
  }
  m_visible = true;
  // Painted by the loop before it next waits, where a failing paint is
  // reported like any other.
  m_invalid = true;
  m_native->Show();
  Shown();
}

void Form::Hide() {
  if (!m_visible) return;
  m_visible = false;
  ReleasePointer();
  m_native->Hide();
}

int Form::ShowModal() { return m_app->ShowModal(*this); }

void Form::SetModalResult(int result) {
  m_modalResult = result;
  if (result == 0 || !m_visible) return;
  Close();
  // A refused close keeps the modal run going.
  if (m_visible) m_modalResult = 0;
}

void Form::Close() {
  if (!CloseQuery()) return;
  Closed();
  Hide();
  if (m_app->MainForm() == this) m_app->Terminate();
}

void Form::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (!m_enabled) ReleasePointer();
}

// Controls forget the pointer when the form stops taking input, so that a
// button does not keep its pointer-over look behind a modal window.
void Form::ReleasePointer() {
  m_pressed = nullptr;
  if (Control* hover = std::exchange(m_hover, nullptr)) hover->MouseLeave();
}

void Form::Invalidate() { m_invalid = true; }

void Form::SetPaintingSuspended(bool suspended) {
  m_paintingSuspended = suspended;
  if (!suspended) Invalidate();
}

void Form::Repaint() {
  if (m_paintingSuspended) return;
  // Cleared first: a paint that fails is reported once, not at every turn.
  m_invalid = false;
  Compose();
  if (m_native && m_visible) m_native->Present(m_picture);
}

void Form::PaintIfNeeded() {
  if (m_invalid && m_visible && m_native) Repaint();
}

// Controls draw their focus mark, so a move of the focus repaints.
void Form::SetFocus(Control* control) {
  if (control == m_focus) return;
  m_focus = control;
  Invalidate();
}

bool Form::FocusNext(bool forward) {
  Control* next = NextFocusable(m_focus, forward);
  if (!next) return false;
  SetFocus(next);
  return true;
}

void Form::SetTabOrder(std::vector<Control*> order) {
  // A control of another form, or one listed twice, would make a stop that
  // is never left.
  std::vector<Control*> kept;
  for (Control* control : order) {
    if (std::ranges::find(m_controls, control) != m_controls.end() &&
        std::ranges::find(kept, control) == kept.end()) {
      kept.push_back(control);
    }
  }
  m_tabOrder = std::move(kept);
}

std::vector<Control*> Form::TabStops() const {
  std::vector<Control*> stops = m_tabOrder;
  for (Control* control : m_controls) {
    if (std::ranges::find(m_tabOrder, control) == m_tabOrder.end()) stops.push_back(control);
  }
  return stops;
}

Control* Form::NextFocusable(const Control* from, bool forward) const {
  const std::vector<Control*> stops = TabStops();
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  const auto at = std::ranges::find(stops, from) - stops.begin();
  // From none (at == count) the walk starts at the first or the last control.
  const std::ptrdiff_t start = at < count ? at : (forward ? count - 1 : 0);
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    const std::ptrdiff_t i = ((start + (forward ? step : -step)) % count + count) % count;
    Control* candidate = stops[static_cast<std::size_t>(i)];
    if (candidate->TakesFocus()) return candidate;
  }
  return nullptr;
}

void Form::GiveUpFocus(Control* control) {
  if (m_focus == control) SetFocus(NextFocusable(control, true));
}

void Form::AddControl(Control* control) {
  m_controls.push_back(control);
  Invalidate();
}

void Form::RemoveControl(Control* control) {
  std::erase(m_controls, control);
  std::erase(m_tabOrder, control);
  if (m_focus == control) m_focus = nullptr;
  if (m_hover == control) m_hover = nullptr;
  if (m_pressed == control) m_pressed = nullptr;
  Invalidate();
}

Control* Form::ControlAt(Point client) const {
  for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
    Control* control = *it;
    if (control->Visible() && control->Enabled() && control->Bounds().Contains(client)) {
      return control;
    }
  }
  return nullptr;
}

void Form::Compose() {
  const int width = std::max(0, m_bounds.width);
  const int height = std::max(0, m_bounds.height);
  const int scale = Scale();
  m_picture.width = width * scale;
  m_picture.height = height * scale;
  m_picture.pixels.resize(static_cast<std::size_t>(m_picture.width) * m_picture.height);
  Canvas canvas(m_picture, m_app->System().Fonts(), scale);
  canvas.FillRect({0, 0, width, height}, m_colour);
  Paint(canvas);
  // A control may remove others while painting; walk a copy.
  const std::vector<Control*> controls = m_controls;
  for (Control* control : controls) {
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end()) continue;
    if (!control->Visible()) continue;
    Canvas child = canvas.Child(control->Bounds());
    control->Paint(child);
  }
}

void Form::UpdateHover(Point client) {
  Control* now = ControlAt(client);
  if (now == m_hover) return;
  Control* before = std::exchange(m_hover, now);
  if (before) before->MouseLeave();
  if (now && now == m_hover) now->MouseEnter();
}

namespace {

Point ToLocal(const Control& control, Point client) {
  return {client.x - control.Bounds().left, client.y - control.Bounds().top};
}

bool IsInput(Event::Type type) {
  switch (type) {
    case Event::Type::MouseMove:
    case Event::Type::MouseDown:
    case Event::Type::MouseUp:
    case Event::Type::MouseWheel:
    case Event::Type::MouseLeave:
    case Event::Type::KeyDown:
    case Event::Type::CloseRequest: return true;
    default: return false;
  }
}

}  // namespace

void Form::HandleEvent(const Event& received) {
  if (IsInput(received.type) && !m_enabled) return;
  // Controls live in the form's pixels; the window reports its own.
  Event event = received;
  event.position = FromWindow(received.position);
  switch (event.type) {
    case Event::Type::Expose: Repaint(); break;
    case Event::Type::MouseMove:
      UpdateHover(event.position);
      if (Control* target = m_pressed ? m_pressed : m_hover) {
        target->MouseMove(ToLocal(*target, event.position));
      }
      break;
    case Event::Type::MouseDown:
      UpdateHover(event.position);
      if (Control* target = ControlAt(event.position)) {
        m_pressed = target;
        if (target->FocusOnClick()) SetFocus(target);
        target->MouseDown(ToLocal(*target, event.position), event.button, event.clicks);
      }
      break;
    case Event::Type::MouseUp: {
      Control* target = m_pressed ? std::exchange(m_pressed, nullptr) : ControlAt(event.position);
      if (target) target->MouseUp(ToLocal(*target, event.position), event.button);
      break;
    }
    case Event::Type::MouseWheel:
      if (Control* target = ControlAt(event.position)) target->MouseWheel(event.wheel);
      break;
    case Event::Type::MouseLeave:
      if (Control* hover = std::exchange(m_hover, nullptr)) hover->MouseLeave();
      break;
    case Event::Type::KeyDown:
      // A key held down since before this form had the keyboard (Escape
      // that stopped a session, say) does not act in it by repeating.
      if (event.repeat && event.key != m_heldKey) break;
      m_heldKey = event.key;
      HandleKey(event.key, event.shift, event.repeat);
      break;
    case Event::Type::CloseRequest: Close(); break;
    case Event::Type::FocusGained:
      m_activated = true;
      FocusChanged(true);
      Activated();
      break;
    case Event::Type::FocusLost: FocusChanged(false); break;
    case Event::Type::Minimised: Minimised(true); break;
    case Event::Type::Restored: Minimised(false); break;
    default: break;
  }
}

// With key preview the form sees the key first; a form that closed itself on
// it passes it on to nobody. Tab moves the focus when some control takes it.
// Without a control that can take keys the form is the focused window and
// gets them itself. A repetition that the focused control does not take goes
// nowhere: held down, Return presses a button once.
void Form::HandleKey(int key, bool shift, bool repeat) {
  if (m_keyPreview) {
    KeyDown(key);
    if (!m_visible) return;
  }
  if (key == platform::keys::kTab && FocusNext(!shift)) return;
  if (m_focus && m_focus->Visible() && m_focus->Enabled()) {
    if (!repeat || m_focus->TakesKeyRepeats()) m_focus->KeyDown(key);
  } else if (!m_keyPreview) {
    KeyDown(key);
  }
}

void Form::Paint(Canvas&) {}
bool Form::CloseQuery() { return true; }
void Form::Closed() {}
void Form::Shown() {}
void Form::Activated() {}
void Form::KeyDown(int) {}
void Form::FocusChanged(bool) {}
void Form::Minimised(bool) {}

}  // namespace varnel::toolkit
