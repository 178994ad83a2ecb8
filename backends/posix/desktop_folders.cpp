#include "platform/desktop_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace varnel::platform {

namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

// $VARIABLE, or `fallback` inside the home folder. A relative value is
// invalid by the base-directory rules and is ignored.
std::filesystem::path BaseFolder(const char* variable, const std::filesystem::path& home,
                                 const std::filesystem::path& fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return home.empty() ? std::filesystem::path() : home / fallback;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

bool Consume(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// The folder of one line `XDG_DESKTOP_DIR="..."`, read the way the desktop's
// libraries read it (the file is meant for a shell, but is never run as one):
// only "$HOME" and "$HOME/..." or an absolute path, backslash escapes a
// character; anything else is not a declaration of the desktop.
std::optional<std::filesystem::path> DesktopLine(std::string_view line,
                                                 const std::filesystem::path& home) {
  SkipBlanks(line);
  if (!Consume(line, "XDG_DESKTOP_DIR")) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "=")) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "\"")) return std::nullopt;

  std::string value;
  bool fromHome = false;
  if (Consume(line, "$HOME")) {
    if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
    fromHome = true;
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      closed = true;
      break;
    }
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!closed) return std::nullopt;
  if (!fromHome) return std::filesystem::path(value);
  if (home.empty()) return std::nullopt;
  while (!value.empty() && value.front() == '/') value.erase(0, 1);
  return value.empty() ? home : home / value;
}

}  // namespace

std::filesystem::path UserDesktopFolder() {
  const std::filesystem::path home = HomeFolder();
  const std::filesystem::path config = BaseFolder("XDG_CONFIG_HOME", home, ".config");
  std::optional<std::filesystem::path> declared;
  if (!config.empty()) {
    // A few lines; a file that is no regular one or is huge declares nothing.
    const WholeFile dirs = ReadWholeFile(config / "user-dirs.dirs", std::uint64_t{1} << 20);
    std::istringstream in(dirs.bytes);
    for (std::string line; std::getline(in, line);) {
      if (auto folder = DesktopLine(line, home)) declared = std::move(folder);
    }
  }
  if (declared) return *declared;
  if (!home.empty() && DirectoryExists(home / "Desktop")) return home / "Desktop";
  return {};
}

std::filesystem::path UserDataHome() {
  return BaseFolder("XDG_DATA_HOME", HomeFolder(), std::filesystem::path(".local") / "share");
}

std::filesystem::path UserCacheHome() {
  return BaseFolder("XDG_CACHE_HOME", HomeFolder(), ".cache");
}

std::string UserDataHomeMissing() { return "neither XDG_DATA_HOME nor HOME names one"; }

std::string UserDataFolderName() { return "varnel"; }

}  // namespace varnel::platform
