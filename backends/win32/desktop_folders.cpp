#include "platform/desktop_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace varnel::platform {

namespace {

// The user's known folder; empty when the system names none.
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) {
    folder = std::filesystem::path(path);
  }
  // Freed whatever the outcome, as the call asks.
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::filesystem::path UserDesktopFolder() { return KnownFolder(FOLDERID_Desktop); }

std::filesystem::path UserDataHome() { return KnownFolder(FOLDERID_LocalAppData); }

std::filesystem::path UserCacheHome() { return UserDataHome(); }

std::string UserDataHomeMissing() { return "the system names no local application data folder"; }

std::string UserDataFolderName() { return "Varnel"; }

}  // namespace varnel::platform
