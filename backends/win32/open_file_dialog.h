#pragma once
// The open-file dialog of Windows (GetOpenFileNameW), owned by a window of
// the program, which it keeps disabled while it runs, and ended when the
// program is told to end.

#include <functional>

#include "platform/file_chooser.h"
#include "platform/window_system.h"

namespace varnel::win32 {

class OpenFileDialog final : public platform::FileChooser {
 public:
  static constexpr int kPollMs = 50;

  // `owner` gives the window that owns the dialog (null: none), asked as
  // each dialog opens; `quitting` says whether the program has been told to
  // end, asked every `pollMs` while the dialog is open.
  explicit OpenFileDialog(std::function<platform::NativeWindow*()> owner = {},
                          std::function<bool()> quitting = {}, int pollMs = kPollMs);

  // The dialog never changes the process's current folder (OFN_NOCHANGEDIR).
  // Once the program is quitting the dialog is cancelled: nothing is chosen.
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const platform::FileChooserRequest& request) override;

 private:
  std::function<platform::NativeWindow*()> m_owner;
  std::function<bool()> m_quitting;
  int m_pollMs;
};

}  // namespace varnel::win32
