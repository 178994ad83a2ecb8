#pragma once
// The flat push button: a caption centred in a flat frame. A click, or Return
// or Space while it has the focus, presses it: its modal result (when not 0)
// goes to its form, which closes a modal form, and then OnClick runs.

#include <functional>
#include <string>

#include "toolkit/control.h"

namespace varnel::toolkit {

class FlatButton : public Control {
 public:
  explicit FlatButton(Form& owner);

  const std::string& Caption() const { return m_caption; }
  void SetCaption(std::string utf8);
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  void SetColour(base::Colour colour);

  void Click();
  std::function<void()> OnClick;

  void Paint(Canvas& canvas) override;
  void MouseDown(base::Point local, platform::MouseButton button, int clicks) override;
  void MouseUp(base::Point local, platform::MouseButton button) override;
  void MouseLeave() override;
  bool KeyDown(int key) override;
  bool CanFocus() const override { return true; }

 private:
  std::string m_caption;
  int m_modalResult = 0;
  base::Colour m_colour = base::kButtonFace;
  bool m_pressed = false;
  bool m_down = false;  // pressed and the pointer over it: drawn pushed in
};

}  // namespace varnel::toolkit
