#pragma once
// UTF-8, the program's text, to and from UTF-16, the Windows API's, at the
// backend's boundary: no narrow string ever reaches a Windows function (a
// narrow path would be read in the ANSI code page).

#include <filesystem>
#include <string>
#include <string_view>

namespace varnel::win32 {

// Invalid UTF-8 or UTF-16 becomes U+FFFD rather than being dropped.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path as the Windows API takes it (std::filesystem's native UTF-16 form
// of a path made from UTF-8 text), and back. platform::PathFromUtf8 and
// platform::Utf8Of are these on Windows.
std::wstring WidePath(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The system's text for an error code of GetLastError, in UTF-8, as a phrase
// like those strerror gives on Linux: without the trailing line break and
// full stop ("Access is denied"). The code in hex when the system has none
// ("error 0x00000123").
std::string SystemErrorText(unsigned long code);
// The text of GetLastError() now.
std::string LastErrorText();

}  // namespace varnel::win32
