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

// The X window of a window named as the portal names them ("x11:1c00005"),
// in decimal as zenity reads it; empty for any other.
std::string XWindowOf(const std::string& parentWindow) {
  constexpr std::string_view kPrefix = "x11:";
  if (!parentWindow.starts_with(kPrefix)) return {};
  const std::string hex = parentWindow.substr(kPrefix.size());
  if (hex.empty() || hex.size() > 16 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return {};
  }
  const unsigned long long id = std::stoull(hex, nullptr, 16);
  return id == 0 ? std::string() : std::to_string(id);
}

}  // namespace

std::vector<std::string> ZenityArguments(const platform::FileChooserRequest& request,
                                         const std::string& parentWindow) {
  std::vector<std::string> arguments{kProgram, "--file-selection", "--modal"};
  // Without a parent of its own zenity ties itself to the terminal it was
  // started from ($WINDOWID), if any.
  if (const std::string window = XWindowOf(parentWindow); !window.empty()) {
    arguments.push_back("--attach=" + window);
  }
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  // A trailing separator makes zenity open the folder itself, not select it.
  if (!request.initialFolder.empty()) {
    arguments.push_back("--filename=" + (request.initialFolder / "").string());
  }
  // The shown name stays as given; GTK matches the patterns with case.
  for (const platform::FileFilter& pair : platform::FileFilters(request.filter)) {
    std::string filter = "--file-filter=" + pair.name + " |";
    for (const std::string& pattern : pair.patterns) {
      filter += ' ';
      filter += platform::CaseBlindPattern(pattern);
    }
    arguments.push_back(std::move(filter));
  }
  return arguments;
}

ZenityFileChooser::ZenityFileChooser(platform::OutsideDialogHost host, int pollMs,
                                     std::vector<std::string> withheld, TieWindows tie)
    : m_host(std::move(host)),
      m_pollMs(pollMs),
      m_withheld(std::move(withheld)),
      m_tie(std::move(tie)) {}

std::optional<std::filesystem::path> ZenityFileChooser::ChooseFileToOpen(
    const platform::FileChooserRequest& request) {
  const std::string parent = m_host.parentWindow ? m_host.parentWindow() : std::string();
  ChildOptions options;
  options.withheld = m_withheld;
  // The title is the message table's, in any language the user's locale
  // may not be able to carry.
  options.utf8Locale = true;
  options.pollMs = m_pollMs;
  int pid = 0;
  options.started = [&pid](int started) { pid = started; };
  bool tied = !m_tie || parent.empty();
  options.whileWaiting = [&] {
    if (!tied) tied = m_tie(pid);
    if (m_host.whileWaiting) m_host.whileWaiting();
  };
  // Once the host is quitting, the dialog goes with it.
  options.stop = m_host.quitting;
  ChildRun run = RunChild(ZenityArguments(request, parent), options);

  using End = ChildRun::End;
  switch (run.end) {
    case End::Exited: break;
    case End::Stopped: return std::nullopt;
    case End::NotStarted:
      if (run.code == ENOENT) throw platform::FileChooserUnavailable(kZenityMissingText);
      throw FileChooserError(std::string("The file chooser (zenity) could not be started: ") +
                             std::strerror(run.code));
    case End::Lost:
      throw FileChooserError(std::string("The file chooser (zenity) was lost: ") +
                             std::strerror(run.code));
    case End::Signalled:
    case End::TimedOut: throw FileChooserError("The file chooser (zenity) ended abnormally.");
  }
  switch (run.code) {
    case 0: break;
    case 1: return std::nullopt;  // Cancel, or the dialog was closed
    default:
      throw FileChooserError("The file chooser (zenity) failed with exit status " +
                             std::to_string(run.code) + ".");
  }
  std::string& output = run.output;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output.empty()) return std::nullopt;
  return platform::WithDefaultExtension(std::filesystem::path(output), request);
}

}  // namespace varnel::posix
