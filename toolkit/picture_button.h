#pragma once
// A button made of pictures: one for the normal state, one while the pointer
// is over it, one while it is pressed. Tab reaches it, and then a dotted
// frame inside its edge marks it and Return or Space presses it; a click
// leaves the focus where it was, so that the mouse alone never marks it.

#include <functional>

#include "base/bitmap.h"
#include "toolkit/control.h"

namespace varnel::toolkit {

class PictureButton : public Control {
 public:
  enum class State { stDefault, stEnter, stDown };

  explicit PictureButton(Form& owner);

  // The pictures; an empty picture shows nothing in its state.
  base::Bitmap Picture;
  base::Bitmap PicEnter;
  base::Bitmap PicDown;

  State GetState() const { return m_state; }
  void SetState(State state);
  // Kept for the skin's settings; pictures are always drawn unscaled.
  bool Proportional = false;
  bool IncrementalDisplay = false;
  // Takes the size of the normal picture in PicturesChanged.
  bool AutoSize = true;
  // Call after changing the pictures: sizes the button (AutoSize) and redraws.
  void PicturesChanged();

  // Runs OnClick, as a release over the button or a key does; a press while
  // an earlier one is still being handled is not counted.
  void Click();
  // After a press and a release over the button, or a key.
  std::function<void()> OnClick;

  void Paint(Canvas& canvas) override;
  void MouseDown(base::Point local, platform::MouseButton button, int clicks) override;
  void MouseUp(base::Point local, platform::MouseButton button) override;
  void MouseEnter() override;
  void MouseLeave() override;
  bool KeyDown(int key) override;
  bool CanFocus() const override { return true; }
  bool FocusOnClick() const override { return false; }
  bool TakesKeyRepeats() const override { return false; }

 private:
  State m_state = State::stDefault;
  bool m_pressed = false;
  bool m_clicking = false;  // OnClick runs
};

}  // namespace varnel::toolkit
