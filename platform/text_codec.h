#pragma once
// Text in the three encodings the program meets: Windows-1251 (titles, entry
// names, the original's message texts), UTF-16 (texts of the spiritual-therapy
// entry) and UTF-8 (everything this platform shows or prints).

#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// Windows-1251 bytes to UTF-8. Every byte maps to one code point; the one byte
// the code page leaves undefined (0x98) maps to U+0098 so nothing is lost.
std::string Cp1251ToUtf8(std::string_view cp1251);

// UTF-8 to Windows-1251. Empty optional when the input is not valid UTF-8 or
// holds a character the code page cannot represent.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// UTF-8 to Windows-1251, each unrepresentable character (or invalid sequence)
// replaced by `replacement`, as the original platform's ANSI conversion does.
std::string Utf8ToCp1251Lossy(std::string_view utf8, char replacement = '?');

std::u16string Cp1251ToUtf16(std::string_view cp1251);
std::string Utf16ToCp1251Lossy(std::u16string_view utf16, char replacement = '?');

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 to UTF-16. Empty optional when the input is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

// The upper-casing the Windows-1251 ANSI code page applies: Latin a-z and every
// Cyrillic lower-case letter of the code page (а-я, ё, ђ, ѓ, є, ѕ, і, ї, ј, љ,
// њ, ћ, ќ, ў, џ, ґ) become their capitals; all other bytes stay.
std::string AnsiUpperCase(std::string_view cp1251);

}  // namespace varnel::platform
