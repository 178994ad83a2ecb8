#include "toolkit/picture_button.h"

#include "toolkit/form.h"

namespace varnel::toolkit {

using platform::MouseButton;

namespace {

// Clear of the rounded corners and of the caption.
constexpr int kFocusInset = 3;

}  // namespace

PictureButton::PictureButton(Form& owner) : Control(owner) {}

void PictureButton::SetState(State state) {
  if (state == m_state) return;
  m_state = state;
  Invalidate();
}

void PictureButton::PicturesChanged() {
  // An empty normal picture leaves the bounds as they are.
  if (AutoSize && !Picture.Empty()) {
    SetBounds({Bounds().left, Bounds().top, Picture.width, Picture.height});
  }
  Invalidate();
}

void PictureButton::Paint(Canvas& canvas) {
  const base::Bitmap& picture = m_state == State::stDown    ? PicDown
                                : m_state == State::stEnter ? PicEnter
                                                            : Picture;
  canvas.DrawBitmap(picture, {0, 0});
  // Black and white dots show on a light face and on a dark one.
  if (Owner().FocusedControl() == this) {
    canvas.DotFrameRect({kFocusInset, kFocusInset, Bounds().width - 2 * kFocusInset,
                         Bounds().height - 2 * kFocusInset},
                        base::kBlack, base::kWhite);
  }
}

// The handler may run a loop of its own (a box, a session), in which another
// press must not start it a second time.
void PictureButton::Click() {
  if (m_clicking || !OnClick) return;
  m_clicking = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_clicking};
  OnClick();
}

void PictureButton::MouseDown(base::Point, MouseButton button, int) {
  if (button != MouseButton::Left) return;
  m_pressed = true;
  SetState(State::stDown);
}

void PictureButton::MouseUp(base::Point local, MouseButton button) {
  if (button != MouseButton::Left || !m_pressed) return;
  m_pressed = false;
  const bool over = base::Rect{0, 0, Bounds().width, Bounds().height}.Contains(local);
  // The look is settled before the handler runs, which may open a modal window.
  SetState(over ? State::stEnter : State::stDefault);
  if (over) Click();
}

// Coming back with the button still held shows the pressed picture again, because MouseLeave
// resets the look but keeps m_pressed.
void PictureButton::MouseEnter() { SetState(m_pressed ? State::stDown : State::stEnter); }

void PictureButton::MouseLeave() { SetState(State::stDefault); }

bool PictureButton::KeyDown(int key) {
  if (key != platform::keys::kReturn && key != platform::keys::kSpace) return false;
  Click();
  return true;
}

}  // namespace varnel::toolkit
