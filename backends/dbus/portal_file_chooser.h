#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on
// the session bus): the desktop's own open dialog, whatever toolkit the
// desktop is made with, and the only one a sandbox lets through.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_chooser.h"

namespace varnel::dbus {

class PortalFileChooser final : public platform::FileChooser {
 public:
  static constexpr int kPollMs = 50;
  // How long the portal may take to take the request. It answers before
  // its dialog shows, so this is no limit for the user.
  static constexpr int kAnswerTimeoutMs = 10000;

  // While the dialog is open the host's whileWaiting is called every
  // `pollMs` or sooner, so that the program's windows keep painting.
  explicit PortalFileChooser(platform::OutsideDialogHost host, int pollMs = kPollMs,
                             int answerTimeoutMs = kAnswerTimeoutMs);

  // Asks the portal's OpenFile for one file, modal to the host's parent
  // window, with the request's filters blind to case, and waits for its
  // answer. Once the host is quitting the request is closed and nothing is
  // chosen. Throws FileChooserUnavailable when there is no bus or no
  // portal's file chooser on it, when the portal does not take the request
  // in time or goes away before it answers; FileChooserError when the file
  // chosen is not a local one.
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const platform::FileChooserRequest& request) override;

 private:
  platform::OutsideDialogHost m_host;
  int m_pollMs;
  int m_answerTimeoutMs;
  unsigned m_requests = 0;
};

// The local path of a file: URI ("file:///home/u/a%20b" -> "/home/u/a b",
// "file://localhost/..." too); none for any other URI, a broken escape, or
// an escaped NUL or slash, which no file's name holds.
std::optional<std::filesystem::path> PathOfFileUri(std::string_view uri);

}  // namespace varnel::dbus
