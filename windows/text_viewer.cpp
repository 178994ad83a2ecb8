#include "windows/text_viewer.h"

namespace varnel {

namespace L = text_read_layout;

TForm2::TForm2(platform::Application& app) : platform::Form(app), Memo(*this), FlatButton1(*this) {
  SetClientSize(L::kClientWidth, L::kClientHeight);
  SetColour(platform::kButtonFace);
  SetFont(L::kFormFont);

  Memo.SetBounds(L::kMemo);
  Memo.SetFont(L::kMemoFont);
  Memo.SetColour(platform::kButtonFace);
  Memo.SetScrollBar(true);

  FlatButton1.SetBounds(L::kFlatButton1);
  FlatButton1.SetFont(L::kFormFont);  // the controls were made before the form had its font
  FlatButton1.SetCaption("OK");
  FlatButton1.SetModalResult(L::kModalResultOk);

  // The first control in tab order has the keys, so they scroll the texts.
  SetFocus(&Memo);
  // Escape closes the window whichever control has the focus.
  SetKeyPreview(true);
  // Placed before its window exists, so that it never shows anywhere else.
  CentreOnScreen();
}

void TForm2::Shown() { CentreOnScreen(); }

// Through the button, so that Escape closes exactly as OK does.
void TForm2::KeyDown(int key) {
  if (key == platform::keys::kEscape) FlatButton1.Click();
}

}  // namespace varnel
