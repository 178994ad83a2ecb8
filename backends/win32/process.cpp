#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "backends/win32/wide_text.h"

namespace varnel::platform {

std::filesystem::path ExecutablePath() {
  // The buffer grows until the whole path fits: a path cut short fills it
  // to the last character.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768) return {};  // beyond what Windows paths reach
    path.resize(path.size() * 2);
  }
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::uint64_t CurrentProcess() { return ::GetCurrentProcessId(); }

bool ProcessRunning(std::uint64_t process) {
  const auto id = static_cast<DWORD>(process);
  // 0 is the system's idle process, never one of ours.
  if (id == 0 || id != process) return false;
  if (HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, id)) {
    const bool running = ::WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    ::CloseHandle(handle);
    return running;
  }
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  // Another user's: asked for less, or only known to be there.
  if (HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(handle, &code) || code == STILL_ACTIVE;
    ::CloseHandle(handle);
    return running;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Only when memory runs out; argv is then the best there is.
    if (argc < 1 || argv == nullptr) return {};
    return {argv + 1, argv + argc};
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace varnel::platform
