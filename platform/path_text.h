#pragma once
// Paths and the program's text, which is UTF-8. std::filesystem takes and
// gives a narrow std::string in the system's narrow encoding: UTF-8 on Linux,
// but the ANSI code page on Windows, where "Курс.dat4" would not survive
// path(std::string) or path.string(). A path made from text, or text made
// from a path (a file name shown or compared, a path in a message), goes
// through these instead; on Linux both are byte for byte what std::filesystem
// does. The backend defines them.

#include <filesystem>
#include <string>
#include <string_view>

namespace varnel::platform {

// The path that UTF-8 text names. Invalid UTF-8 is kept byte for byte where
// paths are bytes (Linux) and becomes U+FFFD where they are UTF-16.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path as UTF-8 text. What UTF-16 cannot say in UTF-8 (a lone surrogate
// in a Windows name) becomes U+FFFD.
std::string Utf8Of(const std::filesystem::path& path);

}  // namespace varnel::platform
