/*
 * Checks message texts that are looked up by number in an INI file, in the section named after the
 * active language. Each table test points a MessageTable at a path in its own temporary folder;
 * the constructor reads the language and may write the file, so several tests then read the file
 * back from disk. The free functions at the end work on one process-wide table, which has to be
 * created before it yields texts and destroyed afterwards so that later tests start without it.
 */
#include "messages/message_table.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace varnel::tests {

using messages::CreateMessageTable;
using messages::DestroyMessageTable;
using messages::IniPathFor;
using messages::IniPathIn;
using messages::kEnglish;
using messages::kRussian;
using messages::LanguageForLocale;
using messages::MessageTable;
using messages::MessageText;
namespace {

TEST(MessageTable, MissingIniCreatesItWithLanguageZeroAndEmptyTexts) {
  TempDir dir;
  const auto ini = dir / "varnel.ini";
  MessageTable lang(ini);
  EXPECT_EQ(lang.CurrentLanguage(), 0);
  EXPECT_EQ(lang.MessageText(14), "");
  // A second reader opens the file afresh, so the "0" must have reached the disk. Were the key
  // absent, the default "missing" would come back.
  platform::IniFile check(ini);
  EXPECT_EQ(check.ReadString("Langs", "ActiveLang", "missing"), "0");
}

// The section and key are in lower case here and still found, so their case does not matter.
// Section 0 holds a different text under the same number, which would show up if the wrong section
// were read.
TEST(MessageTable, LooksUpTheActiveLanguageSection) {
  TempDir dir;
  const auto ini = dir / "varnel.ini";
  WriteFile(ini,
            "[langs]\r\nactivelang=1\r\n"
            "[0]\r\n14=zero\r\n"
            "[1]\r\n014=padded\r\n14=course complete\r\n8=a=b=c\r\n");
  MessageTable lang(ini);
  EXPECT_EQ(lang.CurrentLanguage(), 1);
  struct Case {
    int number;
    const char* text;
  };
  // A number is looked up by its plain decimal spelling, and one without a key gives an empty
  // text, not an error.
  const Case cases[] = {
      {14, "course complete"},  // the padded key 014 is another key
      {15, ""},                 // missing key
      {8, "a=b=c"},             // everything after the first "="
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lang.MessageText(c.number), c.text) << c.number;
}

// The value 0x1 is understood as 1 and rewritten as 1 by the constructor. The blank after "last:"
// is dropped from the text returned but stays in the file, so the rewrite touches the language
// line alone.
TEST(MessageTable, StoredLanguageIsWrittenBackInDecimalAtEveryStart) {
  TempDir dir;
  const auto ini = dir / "varnel.ini";
  WriteFile(ini, "[Langs]\nActiveLang=0x1\n[1]\n9=last: \n");
  MessageTable lang(ini);
  EXPECT_EQ(lang.MessageText(9), "last:");
  EXPECT_EQ(ReadFile(ini), "[Langs]\nActiveLang=1\n[1]\n9=last: \n");
}

// Section 10 exists and has the text, yet it is not used. The whole file is compared, so even a
// rewrite of the language value would fail.
TEST(MessageTable, LanguageTenSwitchesNothingAndWritesNothing) {
  TempDir dir;
  const auto ini = dir / "varnel.ini";
  const std::string content = "[Langs]\nActiveLang=10\n[10]\n14=never\n";
  WriteFile(ini, content);
  MessageTable lang(ini);
  EXPECT_EQ(lang.MessageText(14), "");
  EXPECT_EQ(ReadFile(ini), content);
}

TEST(MessageTable, Windows1251IniTextComesBackAsUtf8) {
  TempDir dir;
  const auto ini = dir / "varnel.ini";
  // One byte per letter in the file, eight in all; the table returns the same eight letters as
  // UTF-8, two bytes each.
  WriteFile(ini, "[Langs]\nActiveLang=0\n[0]\n15=\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5\n");
  MessageTable lang(ini);
  EXPECT_EQ(lang.MessageText(15), "Внимание");
}

TEST(MessageTable, UnwritableIniStopsStartUpWithAnErrorNamingTheFile) {
  TempDir dir;
  // The parent folder does not exist, so the file cannot be created.
  const auto ini = dir / "no-such-folder" / "varnel.ini";
  try {
    MessageTable lang(ini);
    FAIL() << "expected an error";
  } catch (const platform::IniError& e) {
    EXPECT_NE(std::string(e.what()).find(ini.string()), std::string::npos) << e.what();
  }
}

// Locale names as Linux and Windows spell them.
TEST(LanguageForLocale, RussianOnlyForARussianLocale) {
  // The language part must match as a whole: "rue_UA" starts with "ru" but is another language and
  // gets English. Case and the separator after it ("_", "-", "@") make no difference, and the long
  // Windows name counts as Russian too.
  const struct {
    const char* locale;
    std::uint16_t language;
  } cases[] = {
      {"ru_RU.UTF-8", kRussian}, {"ru", kRussian},          {"RU_ru", kRussian},
      {"ru-RU", kRussian},       {"ru@latin", kRussian},    {"Russian_Russia.1251", kRussian},
      {"en_US.UTF-8", kEnglish}, {"uk_UA.UTF-8", kEnglish}, {"rue_UA", kEnglish},
      {"C.UTF-8", kEnglish},     {"POSIX", kEnglish},       {"", kEnglish},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageForLocale(c.locale), c.language) << c.locale;
  }
}

TEST(IniPathFor, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(IniPathFor("/opt/v/varnel"), "/opt/v/varnel.ini");
  EXPECT_EQ(IniPathFor("/opt/v/prog.exe"), "/opt/v/prog.ini");
  // The folder comes from the first path and only the file name from the program's path.
  EXPECT_EQ(IniPathIn("/home/u/.local/share/varnel", "/usr/lib/varnel/varnel"),
            "/home/u/.local/share/varnel/varnel.ini");
}

TEST(ProcessWideTable, MessageTextIsEmptyWithoutATable) {
  // The table is shared by the process, so one left over from elsewhere must go before the empty
  // case can be tested.
  DestroyMessageTable();
  EXPECT_EQ(MessageText(0), "");
  TempDir dir;
  WriteFile(dir / "v.ini", "[Langs]\nActiveLang=0\n[0]\n0=hello\n");
  CreateMessageTable(dir / "v.ini");
  EXPECT_EQ(MessageText(0), "hello");
  DestroyMessageTable();
}

}  // namespace
}  // namespace varnel::tests
