/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into short phrases. Both
 * conversions work alike: they cut off a piece that the int-counted API can take, ask for the
 * converted length, grow the output and convert into its new end, until the input is used up. The
 * path functions rest on these conversions, and error texts are fetched as UTF-16, trimmed and
 * then narrowed. The platform namespace's path functions at the end forward to the same code.
 */
#include "backends/win32/wide_text.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cwchar>

#include "platform/path_text.h"

namespace varnel::win32 {

namespace {

// The conversion functions count in int: longer text goes in pieces that
// end on a whole character.
constexpr std::size_t kPiece = std::size_t{1} << 28;

// Where to cut the next piece. text[end] is the first byte left for the following piece; if it is
// a continuation byte, the cut would split a character and moves back. For a three-byte character
// starting at kPiece - 1, the cut moves from kPiece to kPiece - 1, and the whole character goes
// into the next piece.
std::size_t Utf8PieceEnd(std::string_view text) {
  if (text.size() <= kPiece) return text.size();
  std::size_t end = kPiece;
  // Back to the lead byte of a sequence (at most three continuation bytes).
  for (int i = 0; i < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) --end;
  return end;
}

std::size_t Utf16PieceEnd(std::wstring_view text) {
  if (text.size() <= kPiece) return text.size();
  std::size_t end = kPiece;
  if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;  // keep a pair whole
  return end;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  while (!utf8.empty()) {
    const std::size_t end = Utf8PieceEnd(utf8);
    const int in = static_cast<int>(end);
    // Without MB_ERR_INVALID_CHARS, invalid sequences become U+FFFD.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    // The first call only measures. If it fails, the loop ends and the text converted so far is
    // returned, with no error told to the caller.
    if (n <= 0) break;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, out.data() + at, n);
    utf8.remove_prefix(end);
  }
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  std::string out;
  while (!utf16.empty()) {
    const std::size_t end = Utf16PieceEnd(utf16);
    const int in = static_cast<int>(end);
    // A lone surrogate becomes U+FFFD.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in, nullptr, 0, nullptr, nullptr);
    if (n <= 0) break;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in, out.data() + at, n, nullptr, nullptr);
    utf16.remove_prefix(end);
  }
  return out;
}

std::wstring WidePath(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(Widen(utf8));
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
  // the cast of a pointer to the pointer; LocalFree gives it back. IGNORE_INSERTS leaves
  // placeholders such as %1 as they are, since no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length > 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) ::LocalFree(buffer);
  // "Access is denied.\r\n" -> "Access is denied", as strerror says it.
  while (!text.empty() && std::wcschr(L"\r\n \t", text.back()) != nullptr) text.pop_back();
  // Comes after the white space is gone, because the full stop stands before the line break. Only
  // one is removed.
  if (!text.empty() && text.back() == L'.') text.pop_back();
  if (text.empty()) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "error 0x%08lX", code);
    return hex;
  }
  return Narrow(text);
}

// Call it straight after the failed function: another API call in between may replace the thread's
// error code.
std::string LastErrorText() { return SystemErrorText(::GetLastError()); }

}  // namespace varnel::win32

namespace varnel::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) { return win32::PathFromUtf8(utf8); }

std::string Utf8Of(const std::filesystem::path& path) { return win32::Narrow(path.native()); }

}  // namespace varnel::platform
