#pragma once
// The desktop's dialog for choosing a file to open.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

struct FileChooserRequest {
  // The folder the dialog opens in; empty: the dialog's own default.
  std::filesystem::path initialFolder;
  // The dialog's title; empty: the dialog's own.
  std::string title;  // UTF-8
  // Pairs of a description and its patterns, all separated by '|', several
  // patterns of one pair by ';': "Text files (*.txt)|*.txt;*.text". The
  // patterns match names without regard to case, as Windows matches them.
  std::string filter;  // UTF-8
  // Added with a dot to a chosen name that has no extension; empty: none.
  std::string defaultExtension;
};

// No dialog could be shown (no program for it, or it broke down).
class FileChooserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The dialog is not there to be shown at all (no such service or program on
// this desktop), or vanished before it was answered: another may stand in.
class FileChooserUnavailable : public FileChooserError {
 public:
  using FileChooserError::FileChooserError;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Runs the dialog modally: the chosen file's full path, or nothing when
  // the user cancelled. Throws FileChooserError when there is no dialog.
  virtual std::optional<std::filesystem::path> ChooseFileToOpen(
      const FileChooserRequest& request) = 0;
};

// What a dialog that runs outside the program's own loop (another process,
// a desktop service) takes from the program.
struct OutsideDialogHost {
  // Called every few milliseconds while the dialog is open, so that the
  // program's windows go on painting.
  std::function<void()> whileWaiting;
  // Whether the program has been told to end: the dialog is then closed,
  // and reads as cancelled.
  std::function<bool()> quitting;
  // The window the dialog belongs to, named as the desktop portal names
  // windows ("x11:" and the X window's id in hex); empty: none.
  std::function<std::string()> parentWindow;
};

// One pair of the request's filter.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// The filter's pairs in order; a last description without patterns is
// dropped.
std::vector<FileFilter> FileFilters(std::string_view filter);

// A glob that matches what `pattern` matches whatever the case of its ASCII
// letters: "*.dat4" gives "*.[dD][aA][tT]4". A pattern that holds brackets of
// its own is left as it is.
std::string CaseBlindPattern(std::string_view pattern);

// The chosen path with the request's default extension when it has none.
std::filesystem::path WithDefaultExtension(std::filesystem::path chosen,
                                           const FileChooserRequest& request);

// A second dialog, shown only when the first is unavailable: a choice the
// user made or cancelled in the first, or a failure of it, stands.
class FallbackFileChooser final : public FileChooser {
 public:
  FallbackFileChooser(std::unique_ptr<FileChooser> first, std::unique_ptr<FileChooser> fallback)
      : m_first(std::move(first)), m_fallback(std::move(fallback)) {}

  std::optional<std::filesystem::path> ChooseFileToOpen(
      const FileChooserRequest& request) override {
    try {
      return m_first->ChooseFileToOpen(request);
    } catch (const FileChooserUnavailable&) {
      return m_fallback->ChooseFileToOpen(request);
    }
  }

 private:
  std::unique_ptr<FileChooser> m_first;
  std::unique_ptr<FileChooser> m_fallback;
};

}  // namespace varnel::platform
