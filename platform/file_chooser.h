#pragma once
// The desktop's dialog for choosing a file to open.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnel::platform {

struct FileChooserRequest {
  // The folder the dialog opens in; empty: the dialog's own default.
  std::filesystem::path initialFolder;
  // The dialog's title; empty: the dialog's own.
  std::string title;  // UTF-8
  // Pairs of a description and its patterns, all separated by '|', several
  // patterns of one pair by ';': "Text files (*.txt)|*.txt;*.text".
  std::string filter;  // UTF-8
  // Added with a dot to a chosen name that has no extension; empty: none.
  std::string defaultExtension;
};

// No dialog could be shown (no program for it, or it broke down).
class FileChooserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Runs the dialog modally: the chosen file's full path, or nothing when
  // the user cancelled. Throws FileChooserError when there is no dialog.
  virtual std::optional<std::filesystem::path> ChooseFileToOpen(
      const FileChooserRequest& request) = 0;
};

}  // namespace varnel::platform
