#include "backends/win32/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"

namespace varnel::tests {
namespace {

using win32::Narrow;
using win32::Widen;

TEST(WideText, CyrillicAndBeyondTheBasicPlaneGoBothWays) {
  const struct {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"Курс.dat4", L"\u041a\u0443\u0440\u0441.dat4"},
      {"ёлка ЁЛКА ґ є ї",
       L"\u0451\u043b\u043a\u0430 \u0401\u041b\u041a\u0410 \u0491 \u0454 \u0457"},
      {"日本 \xF0\x9F\x98\x80", L"\u65e5\u672c \xD83D\xDE00"},  // U+1F600: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Widen(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Narrow(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WideText, InvalidTextBecomesTheReplacementCharacter) {
  // Split in two because a hex escape takes in every hex digit after it: "\xFFb" would be one
  // escape, not a byte and a letter.
  EXPECT_EQ(Widen("a\xFF"
                  "b"),
            L"a\uFFFDb");
  EXPECT_EQ(Widen("\xD0"), L"\uFFFD");  // cut short
  // 0xD800 is the first half of a surrogate pair, here with no second half; EF BF BD is U+FFFD in
  // UTF-8.
  EXPECT_EQ(Narrow(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(WideText, PathsMadeFromTextAreTheTextsCharacters) {
  // What path(std::string) would get wrong: it reads the ANSI code page.
  const std::filesystem::path path = platform::PathFromUtf8("C:\\IN\\Курс.dat4");
  EXPECT_EQ(path.native(), L"C:\\IN\\\u041a\u0443\u0440\u0441.dat4");
  EXPECT_EQ(win32::WidePath(path), path.native());
  EXPECT_EQ(win32::PathFromUtf8("Курс.dat4"), path.filename());
  EXPECT_EQ(platform::Utf8Of(path), "C:\\IN\\Курс.dat4");
  EXPECT_EQ(platform::Utf8Of(path.filename()), "Курс.dat4");
  EXPECT_EQ(platform::Utf8Of(std::filesystem::path(u8"Ёлка")), "Ёлка");
}

TEST(WideText, SystemErrorsReadAsPhrases) {
  const std::string denied = win32::SystemErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(denied.empty());
  EXPECT_NE(denied.find("denied"), std::string::npos) << denied;
  for (const std::string& text : {denied, win32::SystemErrorText(ERROR_FILE_NOT_FOUND),
                                  win32::SystemErrorText(ERROR_SHARING_VIOLATION)}) {
    // Stops here on an empty text, since back() below needs at least one character.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), ' ') << text;
  }
  // Bit 29 is set, which Windows reserves for applications' own codes, so the system has no
  // message and the number is shown instead.
  EXPECT_EQ(win32::SystemErrorText(0x2ABCDEF0), "error 0x2ABCDEF0");

  ::SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win32::LastErrorText(), win32::SystemErrorText(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace varnel::tests
