#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::tests {

using platform::AnsiUpperCase;
using platform::Cp1251ToUtf16;
using platform::Cp1251ToUtf8;
using platform::IsValidUtf8;
using platform::Utf16ToCp1251Lossy;
using platform::Utf16ToUtf8;
using platform::Utf8ToCp1251;
using platform::Utf8ToCp1251Lossy;
using platform::Utf8ToUtf16;

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Every byte survives each route through the other encodings and back.
TEST(TextCodec, AllBytesRoundTrip) {
  const std::string bytes = AllBytes();
  const std::string utf8 = Cp1251ToUtf8(bytes);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1251(utf8), bytes);

  const std::u16string utf16 = Cp1251ToUtf16(bytes);
  ASSERT_EQ(utf16.size(), 256u);
  EXPECT_EQ(Utf16ToCp1251Lossy(utf16), bytes);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);

  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Byte(b))), Byte(b)) << "byte " << b;
  }
}

TEST(TextCodec, InvalidUtf8IsRefused) {
  const std::string_view invalid[] = {
      "\x80",      // continuation without a lead
      "\xD0",      // truncated two-byte sequence
      "\xE2\x82",  // truncated three-byte sequence
      "\xD0"
      "A",                 // lead followed by a non-continuation
      "\xC0\xAF",          // overlong "/"
      "\xC1\xBF",          // overlong
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xF0\x80\x80\xAF",  // overlong, four bytes
      "\xED\xA0\x80",      // surrogate U+D800
      "\xED\xBF\xBF",      // surrogate U+DFFF
      "\xF4\x90\x80\x80",  // U+110000
      "\xF5\x80\x80\x80",  // lead beyond the range
      "\xFF",
  };
  for (const std::string_view text : invalid) {
    const std::string wrapped = "a" + std::string(text) + "b";
    EXPECT_FALSE(IsValidUtf8(wrapped)) << ::testing::PrintToString(wrapped);
    EXPECT_FALSE(Utf8ToUtf16(wrapped)) << ::testing::PrintToString(wrapped);
    EXPECT_FALSE(Utf8ToCp1251(wrapped)) << ::testing::PrintToString(wrapped);
  }

  // The edges just inside the valid ranges.
  const std::string_view valid[] = {"\xC2\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80",
                                    "\xF4\x8F\xBF\xBF"};
  for (const std::string_view text : valid) {
    EXPECT_TRUE(IsValidUtf8(text)) << ::testing::PrintToString(text);
  }
}

TEST(TextCodec, LossyConversionReplacesEachBadCharacterOnce) {
  struct Case {
    std::string_view utf8;
    std::string_view cp1251;
  };
  const Case cases[] = {
      {"Курс", "\xCA\xF3\xF0\xF1"},
      {"a日本b", "a??b"},  // outside the code page
      {"a\xFF"
       "b",
       "a?b"},                    // invalid byte
      {"\xE2\x82x", "?x"},        // truncated sequence: one replacement
      {"\xF0\x9F\x98\x80", "?"},  // one character beyond the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251Lossy(c.utf8), c.cp1251) << ::testing::PrintToString(c.utf8);
  }
  EXPECT_FALSE(Utf8ToCp1251("a日本b"));
  EXPECT_EQ(Utf8ToCp1251Lossy("日", '#'), "#");
}

TEST(TextCodec, Utf16SurrogatesAndUtf8) {
  const std::u16string smiley = u"x\U0001F600y";
  EXPECT_EQ(Utf16ToUtf8(smiley), "x\xF0\x9F\x98\x80y");
  EXPECT_EQ(Utf8ToUtf16("x\xF0\x9F\x98\x80y"), smiley);
  EXPECT_EQ(Utf16ToCp1251Lossy(smiley), "x?y");

  const std::u16string unpaired = {u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}};
  EXPECT_EQ(Utf16ToUtf8(unpaired),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToCp1251Lossy(unpaired), "a?b?");

  EXPECT_EQ(Utf16ToUtf8(u"Блок духовной терапии"), "Блок духовной терапии");
}

TEST(TextCodec, AnsiUpperCaseTable) {
  const std::string lower =
      "abcdefghijklmnopqrstuvwxyz"
      "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
      "ђѓєѕіїјљњћќўџґ";
  const std::string upper =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
      "ЂЃЄЅІЇЈЉЊЋЌЎЏҐ";
  const auto lowerAnsi = Utf8ToCp1251(lower);
  const auto upperAnsi = Utf8ToCp1251(upper);
  ASSERT_TRUE(lowerAnsi && upperAnsi);
  ASSERT_EQ(lowerAnsi->size(), upperAnsi->size());
  EXPECT_EQ(AnsiUpperCase(*lowerAnsi), *upperAnsi);
  EXPECT_EQ(AnsiUpperCase(*upperAnsi), *upperAnsi);

  // Every byte that is not one of those lower-case letters stays, among them
  // the micro sign, whose capital the code page lacks.
  for (int b = 0; b < 256; ++b) {
    if (lowerAnsi->find(static_cast<char>(b)) != std::string::npos) continue;
    EXPECT_EQ(AnsiUpperCase(Byte(b)), Byte(b)) << "byte " << b;
  }
  EXPECT_EQ(AnsiUpperCase(*Utf8ToCp1251("ёлка і ґ µ №1")), *Utf8ToCp1251("ЁЛКА І Ґ µ №1"));
}

}  // namespace
}  // namespace varnel::tests