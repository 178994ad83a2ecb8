// The code page table against iconv, the C library's own converter (Linux
// only; text_codec_win32_test.cpp asks Windows instead).

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <string>

#include "platform/text_codec.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// The table against the system's own converter, which knows every byte but
// the undefined 0x98.
TEST(TextCodec, TableAgreesWithIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1251 converter installed";
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(Cp1251ToUtf8(Byte(b)), std::string(out, sizeof out - outLeft)) << "byte " << b;
  }
  iconv_close(cd);
  EXPECT_EQ(Cp1251ToUtf16(Byte(0x98)), std::u16string(1, char16_t{0x98}));
}

}  // namespace
}  // namespace varnel::tests
