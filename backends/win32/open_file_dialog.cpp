#include "backends/win32/open_file_dialog.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/win32/wide_text.h"
#include "backends/win32/win32_window_system.h"

// After the project's headers, whose names (CreateWindow) its macros would
// rename.
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
// clang-format on

namespace varnel::win32 {

namespace {

// The filter's '|'-separated pairs as the dialog takes them: each part ended
// by a NUL, the whole by a second one. A last description without patterns
// is dropped, as the dialog would read past it.
std::wstring FilterText(const std::string& filter) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    const std::size_t end = bar == std::string::npos ? filter.size() : bar;
    parts.push_back(Widen(std::string_view(filter).substr(start, end - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (parts.size() % 2 != 0) parts.pop_back();
  std::wstring text;
  for (const std::wstring& part : parts) {
    text += part;
    text += L'\0';
  }
  if (text.empty()) return {};
  text += L'\0';
  return text;
}

// "*.dat4" or ".dat4" as the dialog wants it: "dat4".
std::wstring DefaultExtension(const std::string& extension) {
  std::size_t start = 0;
  while (start < extension.size() && (extension[start] == '*' || extension[start] == '.')) {
    ++start;
  }
  return Widen(std::string_view(extension).substr(start));
}

// COM set up for the dialog's shell parts on this thread while it lives,
// unless the thread already has it in another model.
class ComApartment {
 public:
  ComApartment()
      : m_initialised(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComApartment() {
    if (m_initialised) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool m_initialised;
};

constexpr UINT_PTR kQuitTimer = 1;

struct HookState {
  const std::function<bool()>* quitting;
  int pollMs;
};

// The hook of the dialog, on the child dialog an Explorer dialog makes for
// it: leaves every message to the dialog itself, and cancels the dialog once
// the program is quitting, as the user's Cancel would.
UINT_PTR CALLBACK Hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* dialog = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    const auto* state = reinterpret_cast<const HookState*>(dialog->lCustData);
    SetWindowLongPtrW(child, DWLP_USER, LONG_PTR(state));
    if (*state->quitting) SetTimer(child, kQuitTimer, UINT(state->pollMs), nullptr);
  } else if (message == WM_TIMER && wParam == kQuitTimer) {
    const auto* state = reinterpret_cast<const HookState*>(GetWindowLongPtrW(child, DWLP_USER));
    if (state && (*state->quitting)()) {
      KillTimer(child, kQuitTimer);
      const HWND dialog = GetParent(child);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    }
  }
  return 0;
}

}  // namespace

OpenFileDialog::OpenFileDialog(std::function<platform::NativeWindow*()> owner,
                               std::function<bool()> quitting, int pollMs)
    : m_owner(std::move(owner)), m_quitting(std::move(quitting)), m_pollMs(pollMs) {}

std::optional<std::filesystem::path> OpenFileDialog::ChooseFileToOpen(
    const platform::FileChooserRequest& request) {
  const std::wstring filter = FilterText(request.filter);
  const std::wstring extension = DefaultExtension(request.defaultExtension);
  const std::wstring title = Widen(request.title);
  // The path's own UTF-16 form: made from UTF-8 text, it holds it already.
  const std::wstring folder = request.initialFolder.wstring();
  // Room for the longest path Windows takes.
  std::vector<wchar_t> file(32768, L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  platform::NativeWindow* owner = m_owner ? m_owner() : nullptr;
  dialog.hwndOwner = owner ? static_cast<HWND>(WindowHandleOf(owner)) : nullptr;
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // The program's options: no test file made, no network button, the
  // Explorer look, and the current folder left alone; the read-only box is
  // shown. An Explorer dialog without a hook may always be resized: the hook
  // keeps it at its size, as the program's dialog was.
  dialog.Flags =
      OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLEHOOK;
  dialog.lpfnHook = Hook;
  const HookState state{&m_quitting, m_pollMs};
  dialog.lCustData = reinterpret_cast<LPARAM>(&state);

  const ComApartment com;
  const bool chosen = GetOpenFileNameW(&dialog);
  if (m_quitting && m_quitting()) return std::nullopt;
  if (chosen) return std::filesystem::path(std::wstring(file.data()));
  const DWORD error = CommDlgExtendedError();
  if (error == 0) return std::nullopt;  // cancelled
  char text[96];
  std::snprintf(text, sizeof(text), "The open-file dialog failed (error 0x%04lX).",
                static_cast<unsigned long>(error));
  throw platform::FileChooserError(text);
}

}  // namespace varnel::win32
