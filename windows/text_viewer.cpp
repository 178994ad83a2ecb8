#include "windows/text_viewer.h"

namespace varnel::windows {

namespace L = text_read_layout;

TextViewer::TextViewer(toolkit::Application& app)
    : toolkit::Form(app), memo(*this), closeButton(*this) {
  SetClientSize(L::kClientWidth, L::kClientHeight);
  SetColour(base::kButtonFace);
  SetFont(L::kFormFont);

  memo.SetBounds(L::kMemo);
  memo.SetFont(L::kMemoFont);
  memo.SetColour(base::kButtonFace);
  memo.SetScrollBar(true);

  closeButton.SetBounds(L::kFlatButton1);
  closeButton.SetFont(L::kFormFont);  // the controls were made before the form had its font
  closeButton.SetCaption("OK");
  closeButton.SetModalResult(L::kModalResultOk);

  // The first control in tab order has the keys, so they scroll the texts.
  SetFocus(&memo);
  // Escape closes the window whichever control has the focus.
  SetKeyPreview(true);
  // Placed before its window exists, so that it never shows anywhere else.
  CentreOnScreen();
}

void TextViewer::Shown() { CentreOnScreen(); }

// Through the button, so that Escape closes exactly as OK does.
void TextViewer::KeyDown(int key) {
  if (key == platform::keys::kEscape) closeButton.Click();
}

}  // namespace varnel::windows
