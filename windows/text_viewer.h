#pragma once
// The text window of the spiritual-therapy entry: its texts in a read-only
// memo and an OK button that closes it, as Escape does. Created hidden with
// the main window and reused for every showing.

#include "toolkit/application.h"
#include "toolkit/flat_button.h"
#include "toolkit/form.h"
#include "toolkit/memo.h"

namespace varnel::windows {

namespace text_read_layout {
inline constexpr int kClientWidth = 687;
inline constexpr int kClientHeight = 334;
inline constexpr base::Rect kMemo{7, 8, 673, 289};
inline constexpr base::Rect kFlatButton1{291, 304, 105, 25};
inline const platform::FontSpec kFormFont{"MS Sans Serif", 11, false};
inline const platform::FontSpec kMemoFont{"Times New Roman", 16, false};
inline constexpr int kModalResultOk = 1;
}  // namespace text_read_layout

class TextViewer : public toolkit::Form {
 public:
  explicit TextViewer(toolkit::Application& app);

  // FlatPanel1 filled the whole client area in the window's colour, so the
  // form's own background stands for it.
  toolkit::Memo memo;
  toolkit::FlatButton closeButton;

 protected:
  void Shown() override;
  void KeyDown(int key) override;
};

}  // namespace varnel::windows
