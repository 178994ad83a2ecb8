// The code page table against Windows' own converter (text_codec_posix_test.cpp
// asks iconv on Linux).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/text_codec.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Code page 1251 knows every byte but the undefined 0x98, as iconv does.
TEST(TextCodec, TableAgreesWithMultiByteToWideChar) {
  if (!::IsValidCodePage(1251)) GTEST_SKIP() << "code page 1251 is not installed";
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    const char in[1] = {static_cast<char>(b)};
    wchar_t out[4] = {};
    const int length = ::MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, in, 1, out, 4);
    ASSERT_GT(length, 0) << "byte " << b << ": error " << ::GetLastError();
    EXPECT_EQ(Cp1251ToUtf16(Byte(b)), std::u16string(out, out + length)) << "byte " << b;
  }
  EXPECT_EQ(Cp1251ToUtf16(Byte(0x98)), std::u16string(1, char16_t{0x98}));
}

}  // namespace
}  // namespace varnel::tests
