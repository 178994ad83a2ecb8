// test_system.h on Windows.

#include "tests/support/test_system.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::tests {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::wstring ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// The C runtime keeps environments of its own, which std::getenv reads:
// _wputenv_s changes them and the process's one alike. An empty value
// removes the variable there, as Windows has no empty ones.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  ::_wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
}

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  ::localtime_s(&local, &moment);
  return local;
}

std::uint64_t ThisProcess() { return ::GetCurrentProcessId(); }

// The test program itself, asked only for its (filtered, empty) list of tests.
std::uint64_t EndedProcess() {
  const std::wstring exe = ExecutablePath();
  std::wstring command = L"\"" + exe + L"\" --gtest_list_tests --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &child)) {
    throw std::runtime_error("CreateProcessW failed: error " + std::to_string(::GetLastError()));
  }
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return child.dwProcessId;
}

// services.exe runs from the system's start to its end (under Wine too); the
// parent of this process stands in should there be none.
std::uint64_t OtherRunningProcess() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("CreateToolhelp32Snapshot failed: error " +
                             std::to_string(::GetLastError()));
  }
  const DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  DWORD services = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    if (services == 0 && ::_wcsicmp(entry.szExeFile, L"services.exe") == 0) {
      services = entry.th32ProcessID;
    }
  }
  ::CloseHandle(snapshot);
  return services != 0 ? services : parent;
}

void HeldLock::Release() {
  if (m_handle == kNone) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
  m_handle = kNone;
}

HeldLock HoldLockOn(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HeldLock();
  return HeldLock(reinterpret_cast<std::intptr_t>(file));
}

}  // namespace varnel::tests
