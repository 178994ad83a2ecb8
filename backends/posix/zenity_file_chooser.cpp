#include "backends/posix/zenity_file_chooser.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "backends/posix/child_process.h"

namespace varnel::posix {

using platform::FileChooserError;

namespace {

constexpr const char* kProgram = "zenity";

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::vector<std::string> ZenityArguments(const platform::FileChooserRequest& request) {
  std::vector<std::string> arguments{kProgram, "--file-selection"};
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  // A trailing separator makes zenity open the folder itself, not select it.
  if (!request.initialFolder.empty()) {
    arguments.push_back("--filename=" + (request.initialFolder / "").string());
  }
  if (!request.filter.empty()) {
    const std::vector<std::string_view> parts = Split(request.filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      std::string filter = "--file-filter=" + std::string(parts[i]) + " |";
      for (const std::string_view pattern : Split(parts[i + 1], ';')) {
        filter += ' ';
        filter += pattern;
      }
      arguments.push_back(std::move(filter));
    }
  }
  return arguments;
}

ZenityFileChooser::ZenityFileChooser(std::function<void()> whileWaiting, int pollMs,
                                     std::vector<std::string> withheld)
    : m_whileWaiting(std::move(whileWaiting)), m_pollMs(pollMs), m_withheld(std::move(withheld)) {}

std::optional<std::filesystem::path> ZenityFileChooser::ChooseFileToOpen(
    const platform::FileChooserRequest& request) {
  ChildOptions options;
  options.withheld = m_withheld;
  options.whileWaiting = m_whileWaiting;
  options.pollMs = m_pollMs;
  ChildRun run = RunChild(ZenityArguments(request), options);
  switch (run.end) {
    case ChildRun::End::Exited: break;
    case ChildRun::End::NotStarted:
      if (run.code == ENOENT) throw FileChooserError(kZenityMissingText);
      throw FileChooserError(std::string("The file chooser (zenity) could not be started: ") +
                             std::strerror(run.code));
    case ChildRun::End::Lost:
      throw FileChooserError(std::string("The file chooser (zenity) was lost: ") +
                             std::strerror(run.code));
    case ChildRun::End::Signalled:
    case ChildRun::End::TimedOut:
      throw FileChooserError("The file chooser (zenity) ended abnormally.");
  }
  std::string& output = run.output;
  switch (run.code) {
    case 0: break;
    case 1: return std::nullopt;  // Cancel, or the dialog was closed
    default:
      throw FileChooserError("The file chooser (zenity) failed with exit status " +
                             std::to_string(run.code) + ".");
  }
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output.empty()) return std::nullopt;
  std::filesystem::path chosen(output);
  if (!chosen.has_extension() && !request.defaultExtension.empty()) {
    chosen += "." + request.defaultExtension;
  }
  return chosen;
}

}  // namespace varnel::posix
