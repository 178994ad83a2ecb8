/*
 * Draws a push button and turns a left click or a key press into Click. The mouse handlers share
 * two flags: m_pressed lasts from press to release, while m_down affects only the fill colour.
 */
#include "toolkit/flat_button.h"

#include "toolkit/form.h"

namespace varnel::toolkit {

using platform::MouseButton;

namespace {

constexpr base::Colour kFrameColour = base::kGrey;
constexpr base::Colour kDownColour = 0xFFD8D8D8;

}  // namespace

FlatButton::FlatButton(Form& owner) : Control(owner) {}

void FlatButton::SetCaption(std::string utf8) {
  m_caption = std::move(utf8);
  Invalidate();
}

void FlatButton::SetColour(base::Colour colour) {
  m_colour = colour;
  Invalidate();
}

// The form learns the result first, as the handler may look at it.
void FlatButton::Click() {
  if (m_modalResult != 0) Owner().SetModalResult(m_modalResult);
  if (OnClick) OnClick();
}

void FlatButton::Paint(Canvas& canvas) {
  const base::Rect area{0, 0, Bounds().width, Bounds().height};
  canvas.FillRect(area, m_down ? kDownColour : m_colour);
  canvas.FrameRect(area, Owner().FocusedControl() == this ? base::kBlack : kFrameColour);
  // Centres the caption: 40 pixels of text in a width of 100 start at 30. Text 120 wide starts at
  // -10, and the clip cuts both ends.
  const int x = (area.width - canvas.TextWidth(Font(), m_caption)) / 2;
  const int y = (area.height - canvas.LineHeight(Font())) / 2;
  canvas.DrawText(Font(), {x, y}, m_caption, Enabled() ? base::kBlack : base::kGrey);
}

void FlatButton::MouseDown(base::Point, MouseButton button, int) {
  if (button != MouseButton::Left) return;
  m_pressed = m_down = true;
  Invalidate();
}

void FlatButton::MouseUp(base::Point local, MouseButton button) {
  if (button != MouseButton::Left || !m_pressed) return;
  m_pressed = m_down = false;
  Invalidate();
  // The form sends the release to the pressed control wherever the pointer is, so releasing
  // outside cancels the click.
  if (base::Rect{0, 0, Bounds().width, Bounds().height}.Contains(local)) Click();
}

// Keeps m_pressed, so coming back before the release still clicks.
void FlatButton::MouseLeave() {
  if (!m_down) return;
  m_down = false;
  Invalidate();
}

bool FlatButton::KeyDown(int key) {
  if (key != platform::keys::kReturn && key != platform::keys::kSpace) return false;
  Click();
  return true;
}

}  // namespace varnel::toolkit
