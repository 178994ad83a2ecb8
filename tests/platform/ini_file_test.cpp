/*
 * Tests reading and writing of ini files through real files in temporary folders, and the decoding
 * of their text. Reads are checked against a sample full of odd lines, with a default that marks
 * what was not found. Writes are checked by comparing the whole file byte for byte, since a write
 * must leave alone everything it was not asked to change. Each write test then reads through the
 * same object or inspects the file, so a stale copy in memory or a careless rewrite would show.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace varnel::tests {

using platform::DecodeIniText;
using platform::IniError;
using platform::IniFile;

namespace {

// Expects text with bare "\n" endings. One sample then serves both kinds of file, and the expected
// values stay the same.
std::string WithLineEnding(std::string_view text, std::string_view eol) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

// Holds repeated keys and sections, blanks around names and values, comments, a line without an
// equals sign, quotes, and Cyrillic names.
constexpr std::string_view kSample =
    "; top comment\n"
    "[ Langs ]\n"
    "ActiveLang = 1\n"
    "\n"
    "[1]\n"
    "14=Курс завершён\n"
    "14=second\n"
    "  15  = a = b=c  \n"
    "014=zero\n"
    "no equals sign\n"
    ";16=commented out\n"
    "  ;17=commented out\n"
    "[1]\n"
    "18=in a later section of the same name\n"
    "[Раздел]\n"
    "hex = 0x1F\n"
    "neg=-42\n"
    "bad=12abc\n"
    "empty=\n"
    "quoted=\" last session: \"\n"
    "single=' x '\n"
    "unmatched=\"x'\n";

TEST(IniFile, ReadsWithEitherLineEnding) {
  for (const std::string_view eol : {"\n", "\r\n"}) {
    // Shows the length, 1 or 2, because the ending itself would be invisible in a failure message.
    SCOPED_TRACE(eol.size());
    TempDir dir;
    WriteFile(dir / "prog.ini", WithLineEnding(kSample, eol));
    const IniFile ini(dir / "prog.ini");

    struct Case {
      std::string_view section;
      std::string_view key;
      std::string_view value;
    };
    // Names are matched without regard to case, in Cyrillic too, and blanks inside the section
    // brackets do not count: "langs" finds "[ Langs ]". Only a matching pair of quotes is removed,
    // so the unmatched one stays in the value.
    const Case cases[] = {
        {"langs", "ACTIVELANG", "1"},
        {"1", "14", "Курс завершён"},  // the first of two equal keys
        {"1", "15", "a = b=c"},
        {"1", "014", "zero"},
        {"1", "16", "<default>"},
        {"1", "17", "<default>"},
        {"1", "18", "<default>"},  // only the first section of a name counts
        {"1", "no equals sign", "<default>"},
        {"раздел", "HEX", "0x1F"},
        {"Раздел", "empty", ""},
        {"Раздел", "quoted", " last session: "},  // quotes keep the blanks
        {"Раздел", "single", " x "},
        {"Раздел", "unmatched", "\"x'"},
        {"missing", "14", "<default>"},
    };
    // The default occurs nowhere in the sample. That separates a key that is absent from "empty=",
    // which is found and reads as an empty string.
    for (const Case& c : cases) {
      EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value)
          << c.section << "/" << c.key;
    }

    // 7 is no value in the sample, so reading it means the default was used. "12abc" gives 7 and
    // not 12: a number must fill the whole value.
    EXPECT_EQ(ini.ReadInteger("langs", "activelang", 7), 1);
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "hex", 7), 31);
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "neg", 7), -42);
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "missing", 7), 7);

    // Unlike a lookup by key, the listing keeps both lines for 14. Blanks at the ends of key and
    // value go, those inside the value stay, and comments and the line without an equals sign are
    // left out. Key 18 is absent because its section is the second of that name.
    EXPECT_EQ(ini.ReadSectionValues("1"), (std::vector<std::string>{"14=Курс завершён", "14=second",
                                                                    "15=a = b=c", "014=zero"}));
    EXPECT_TRUE(ini.ReadSectionValues("none").empty());
  }
}

TEST(IniFile, IntegerForms) {
  TempDir dir;
  // d is the largest signed 64-bit number and e is one more, which overflows and so gives the
  // default. f is the smallest and still fits.
  WriteFile(dir / "n.ini",
            "[n]\na=+12\nb=0X10\nc=-0x10\nd=9223372036854775807\ne=9223372036854775808\n"
            "f=-9223372036854775808\ng=0x\nh=1 2\ni=--1\nj= 007 \n");
  const IniFile ini(dir / "n.ini");
  struct Case {
    std::string_view key;
    long long value;
  };
  // -1 stands for the default here. The smallest number is written as a subtraction because C++
  // has no negative literals, and 9223372036854775808 alone does not fit in a long long.
  const Case cases[] = {
      {"a", 12},  {"b", 16},
      {"c", -16}, {"d", 9223372036854775807LL},
      {"e", -1},  {"f", -9223372036854775807LL - 1},
      {"g", -1},  {"h", -1},
      {"i", -1},  {"j", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("n", c.key, -1), c.value) << c.key;
}

TEST(IniFile, MissingFileReadsDefaultsAndIsNotCreated) {
  TempDir dir;
  const IniFile ini(dir / "prog.ini");
  EXPECT_EQ(ini.ReadString("Langs", "ActiveLang", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("Langs", "ActiveLang", 0), 0);
  EXPECT_TRUE(ini.ReadSectionValues("0").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "prog.ini"));
}

TEST(IniFile, WritesChangeOnlyWhatTheyMust) {
  struct Case {
    std::string_view name;
    std::string_view before;  // the file's contents when `exists`
    bool exists;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    std::string_view after;
  };
  // A replaced value leaves the rest of its line alone: asked for as ACTIVELANG, "ActiveLang = 1"
  // becomes "ActiveLang = 2". An added line has the plain form "n=5" and takes the line ending the
  // file already uses. It goes after the section's last line that is not blank, and a last line
  // without a newline is ended first.
  const Case cases[] = {
      {"creates the file", "", false, "Langs", "ActiveLang", "0", "[Langs]\nActiveLang=0\n"},
      {"empty file", "", true, "s", "k", "v", "[s]\nk=v\n"},
      {"value replaced in place, CRLF kept", "; c\r\n[Langs]\r\nActiveLang = 1\r\n[1]\r\n14=x\r\n",
       true, "langs", "ACTIVELANG", "2", "; c\r\n[Langs]\r\nActiveLang = 2\r\n[1]\r\n14=x\r\n"},
      {"longer value, no final newline", "[a]\nk=1", true, "a", "k", "12345", "[a]\nk=12345"},
      {"appended before blank lines", "[a]\nk=1\n\n[b]\nz=2\n", true, "A", "n", "5",
       "[a]\nk=1\nn=5\n\n[b]\nz=2\n"},
      {"appended after a comment", "[a]\nk=1\n; note\n[b]\n", true, "a", "n", "5",
       "[a]\nk=1\n; note\nn=5\n[b]\n"},
      {"appended to a last line without newline", "[a]\nk=1", true, "a", "n", "5",
       "[a]\nk=1\nn=5\n"},
      {"appended to an empty section", "[a]\n[b]\n", true, "a", "k", "v", "[a]\nk=v\n[b]\n"},
      {"appended to the first of two sections", "[a]\nx=1\n[a]\nk=old\n", true, "a", "k", "new",
       "[a]\nx=1\nk=new\n[a]\nk=old\n"},
      {"new section, CRLF", "[a]\r\nk=1\r\n", true, "b", "n", "5", "[a]\r\nk=1\r\n[b]\r\nn=5\r\n"},
      {"new section after a last line without newline", "[a]\nk=1", true, "b", "n", "5",
       "[a]\nk=1\n[b]\nn=5\n"},
      {"Windows-1251 bytes kept", "[a]\n\xCA\xF3\xF0\xF1=1\n", true, "a", "k", "\xE0",
       "[a]\n\xCA\xF3\xF0\xF1=1\nk=\xE0\n"},
      {"byte-order mark kept, first section found", "\xEF\xBB\xBF[Langs]\r\nActiveLang=1\r\n", true,
       "Langs", "ActiveLang", "0", "\xEF\xBB\xBF[Langs]\r\nActiveLang=0\r\n"},
      {"byte-order mark alone", "\xEF\xBB\xBF", true, "s", "k", "v", "\xEF\xBB\xBF[s]\nk=v\n"},
      {"leading zero is another key", "[1]\n014=zero\n", true, "1", "14", "x",
       "[1]\n014=zero\n14=x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A missing file and an empty one are different starting points, so nothing is written for the
    // first.
    if (c.exists) WriteFile(dir / "prog.ini", c.before);
    IniFile ini(dir / "prog.ini");
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(dir / "prog.ini"), c.after);
    // The same object must see its own write. The value comes back as the bytes given, "\xE0"
    // included, without decoding.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
  }
}

TEST(IniFile, ByteOrderMarkIsNotPartOfTheFirstLine) {
  TempDir dir;
  // Taken as text, the mark would stand before the "[" and hide the first section.
  WriteFile(dir / "prog.ini", "\xEF\xBB\xBF[Langs]\nActiveLang=1\n[1]\n14=x\n");
  const IniFile ini(dir / "prog.ini");
  EXPECT_EQ(ini.ReadInteger("Langs", "ActiveLang", 0), 1);
  EXPECT_EQ(ini.ReadSectionValues("langs"), std::vector<std::string>{"ActiveLang=1"});
}

TEST(IniFile, WrittenValuesReadBack) {
  TempDir dir;
  IniFile ini(dir / "prog.ini");
  // The line becomes "k=a=b" and is split at its first equals sign, so a value may hold more of
  // them.
  ini.WriteString("s", "k", "a=b");
  ini.WriteInteger("Langs", "ActiveLang", -3);
  // Section s is no longer the last one in the file, yet the new key must join it there.
  ini.WriteString("s", "k2", "Курс");
  EXPECT_EQ(ini.ReadString("S", "K", ""), "a=b");
  EXPECT_EQ(ini.ReadInteger("langs", "activelang", 0), -3);
  EXPECT_EQ(ini.ReadSectionValues("s"), (std::vector<std::string>{"k=a=b", "k2=Курс"}));
}

TEST(IniFile, FailedWriteNamesTheFile) {
  TempDir dir;
  // The parent folder does not exist, so the file cannot be created.
  const std::filesystem::path path = dir / "no-such-folder" / "prog.ini";
  IniFile ini(path);
  // Caught by hand because the message is examined, not just the type of the error.
  try {
    ini.WriteInteger("Langs", "ActiveLang", 0);
    FAIL() << "no error";
  } catch (const IniError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));

  // Text that would not read back as written is refused, the file untouched.
  WriteFile(dir / "prog.ini", "[s]\nk=1\n");
  IniFile existing(dir / "prog.ini");
  // A line break would split the value over two lines, and the key "a=b" would read back as key
  // "a" with the value "b=x". A bracket in a section name would blur where its header ends.
  EXPECT_THROW(existing.WriteString("s", "k", "two\nlines"), IniError);
  EXPECT_THROW(existing.WriteString("s", "a=b", "x"), IniError);
  EXPECT_THROW(existing.WriteString("s]", "k", "x"), IniError);
  EXPECT_EQ(ReadFile(dir / "prog.ini"), "[s]\nk=1\n");
}

TEST(IniFile, DecodeIniText) {
  // The same word is given once in UTF-8, which is kept, and once in Windows-1251, whose bytes are
  // not valid UTF-8 and are converted.
  EXPECT_EQ(DecodeIniText("Курс"), "Курс");
  EXPECT_EQ(DecodeIniText("\xCA\xF3\xF0\xF1"), "Курс");
  EXPECT_EQ(DecodeIniText("plain"), "plain");
}

}  // namespace
}  // namespace varnel::tests
