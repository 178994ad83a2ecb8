#pragma once
// The open-file dialog of Windows (GetOpenFileNameW), owned by a window of
// the program, which it keeps disabled while it runs.

#include <functional>

#include "platform/file_chooser.h"
#include "platform/window_system.h"

namespace varnel::win32 {

class OpenFileDialog final : public platform::FileChooser {
 public:
  // `owner` gives the window that owns the dialog (null: none), asked as
  // each dialog opens.
  explicit OpenFileDialog(std::function<platform::NativeWindow*()> owner = {});

  // The dialog never changes the process's current folder (OFN_NOCHANGEDIR).
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const platform::FileChooserRequest& request) override;

 private:
  std::function<platform::NativeWindow*()> m_owner;
};

}  // namespace varnel::win32
