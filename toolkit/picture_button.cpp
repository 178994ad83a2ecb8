#include "toolkit/picture_button.h"

namespace varnel::toolkit {

using platform::MouseButton;

PictureButton::PictureButton(Form& owner) : Control(owner) {}

void PictureButton::SetState(State state) {
  if (state == m_state) return;
  m_state = state;
  Invalidate();
}

void PictureButton::PicturesChanged() {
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
  if (over && OnClick) OnClick();
}

void PictureButton::MouseEnter() { SetState(m_pressed ? State::stDown : State::stEnter); }

void PictureButton::MouseLeave() { SetState(State::stDefault); }

}  // namespace varnel::toolkit
