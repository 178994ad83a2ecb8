#include "platform/single_instance.h"

#include <windows.h>

#include "backends/win32/wide_text.h"

#include <string>

namespace varnel::platform {

// The claim is a named file mapping of 32 bytes backed by the paging file,
// read-only, as the program has always made it. Creating a named object is
// atomic, and the system drops it with its last handle, that is when the
// process ends. The name lives in the session's namespace, which keeps the
// users of one machine apart.

void SingleInstanceGuard::Release() {
  if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
  m_handle = -1;
}

InstanceClaim SingleInstanceGuard::Claim(const std::string& name, SingleInstanceGuard& out) {
  // An empty name would make an unnamed mapping, which every copy gets; a
  // NUL would cut the name short.
  if (name.empty() || name.find('\0') != std::string::npos) return InstanceClaim::Failed;
  const std::wstring wide = win32::Widen(name);
  if (wide.empty()) return InstanceClaim::Failed;

  // No security attributes, so the handle is not inherited: a program
  // started by this one never holds the claim beyond it.
  ::SetLastError(ERROR_SUCCESS);
  const HANDLE mapping =
      ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, wide.c_str());
  if (mapping == nullptr) return InstanceClaim::Failed;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mapping);
    return InstanceClaim::AlreadyRunning;
  }
  out.Release();
  out.m_handle = reinterpret_cast<std::intptr_t>(mapping);
  return InstanceClaim::Claimed;
}

}  // namespace varnel::platform
