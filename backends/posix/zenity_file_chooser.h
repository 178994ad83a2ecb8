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

  // zenity runs as a process of its own; meanwhile `whileWaiting` is called
  // every `pollMs` or sooner, so that the program's windows keep painting.
  // zenity gets the program's environment without the `withheld` variables
  // (those the program set for itself alone).
  explicit ZenityFileChooser(std::function<void()> whileWaiting, int pollMs = kPollMs,
                             std::vector<std::string> withheld = {});

  // Runs zenity (found on PATH, started without a shell) and reads the chosen
  // path from its output; exit status 1 means cancelled. Throws
  // FileChooserError when zenity cannot be started or fails.
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const platform::FileChooserRequest& request) override;

 private:
  std::function<void()> m_whileWaiting;
  int m_pollMs;
  std::vector<std::string> m_withheld;
};

// zenity's command line for a request, the program's name first.
std::vector<std::string> ZenityArguments(const platform::FileChooserRequest& request);

inline constexpr const char* kZenityMissingText = "The file chooser (zenity) is not installed.";

}  // namespace varnel::posix
