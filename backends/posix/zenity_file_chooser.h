#pragma once
// The open-file dialog of the desktop, run as the program zenity.

#include <functional>
#include <string>
#include <vector>

#include "platform/file_chooser.h"

namespace varnel::posix {

class ZenityFileChooser final : public platform::FileChooser {
 public:
  static constexpr int kPollMs = 50;

  // Ties the windows of the process `pid` to the dialog's parent where
  // zenity does not (its file selection takes --attach but ignores it); true
  // once it has, so that it is not asked again.
  using TieWindows = std::function<bool(int pid)>;

  // zenity runs as a process of its own; meanwhile the host's whileWaiting
  // is called every `pollMs` or sooner, so that the program's windows keep
  // painting. zenity gets the program's environment without the `withheld`
  // variables (those the program set for itself alone), in a locale that can
  // carry any title.
  explicit ZenityFileChooser(platform::OutsideDialogHost host, int pollMs = kPollMs,
                             std::vector<std::string> withheld = {}, TieWindows tie = {});

  // Runs zenity (found on PATH, started without a shell) and reads the chosen
  // path from its output; exit status 1 means cancelled. Once the host is
  // quitting zenity is ended and nothing is chosen. Throws
  // FileChooserUnavailable when zenity is not installed, FileChooserError
  // when it cannot be started or fails.
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const platform::FileChooserRequest& request) override;

 private:
  platform::OutsideDialogHost m_host;
  int m_pollMs;
  std::vector<std::string> m_withheld;
  TieWindows m_tie;
};

// zenity's command line for a request, the program's name first: modal, tied
// to `parentWindow` (named as the portal names windows) where that is an X
// window, the filter's patterns blind to case.
std::vector<std::string> ZenityArguments(const platform::FileChooserRequest& request,
                                         const std::string& parentWindow = {});

inline constexpr const char* kZenityMissingText = "The file chooser (zenity) is not installed.";

}  // namespace varnel::posix
