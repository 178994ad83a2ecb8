#include "platform/case_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/path_text.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using platform::FolderEntry;
using platform::ListFolder;
using platform::NamesEqualIgnoringCase;
using platform::PathFromUtf8;
using platform::ResolveCaseInsensitive;
using platform::Utf8Of;
namespace fs = std::filesystem;

namespace {

// Windows, whose paths std::filesystem keeps in UTF-16: its file systems
// ignore case themselves, so a folder never holds two names that differ only
// by case, and a name resolves to the entry the system opens for it.
constexpr bool kWindows = std::is_same_v<fs::path::value_type, wchar_t>;

TEST(CasePath, NamesEqualIgnoringCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"in", "IN", true},
      {"Курс.dat4", "КУРС.DAT4", true},
      {"ёлка", "ЁЛКА", true},
      {"ґ і ї є ў", "Ґ І Ї Є Ў", true},
      {"ёлка", "ЕЛКА", false},
      {"a", "b", false},
      {"in", "in2", false},
      {"日本a", "日本A", true},  // outside the code page: ASCII letters only
      {"é", "É", false},         // not in the code page either
      {"\xE0"
       "b",
       "\xC0"
       "B",
       false},  // not UTF-8: bytes beyond ASCII kept
      {"\xE0"
       "b",
       "\xE0"
       "B",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(CasePath, ResolvesEachComponent) {
  TempDir dir;
  fs::create_directories(dir / "IN" / "Sub");
  WriteFile(dir / "IN" / "Sub" / u8"Курс.DAT4", "x");

  struct Case {
    fs::path asked;
    fs::path found;
  };
  const Case cases[] = {
      {dir / "in", dir / "IN"},
      {dir / "in" / "sub" / u8"курс.dat4", dir / "IN" / "Sub" / u8"Курс.DAT4"},
      {dir / "IN" / "Sub" / u8"Курс.DAT4", dir / "IN" / "Sub" / u8"Курс.DAT4"},
      // From the first component that matches nothing on, kept as spelt.
      {dir / "in" / "new" / "sub", dir / "IN" / "new" / "sub"},
      {dir / "in" / "sub" / "other.dat4", dir / "IN" / "Sub" / "other.dat4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveCaseInsensitive(c.asked), c.found) << c.asked;
  }
}

TEST(CasePath, ExactSpellingWinsOverAnotherCase) {
  if (kWindows) {
    GTEST_SKIP() << "no two names differing only by case on Windows: see "
                    "OnWindowsTheFileSystemsOwnSpellingWins";
  }
  TempDir dir;
  fs::create_directory(dir / "IN");
  fs::create_directory(dir / "in");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "in"), dir / "in");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "IN"), dir / "IN");
}

// Where Linux would have "in" beside "IN", Windows has only the one made
// first, and every spelling resolves to it as the file system spells it.
TEST(CasePath, OnWindowsTheFileSystemsOwnSpellingWins) {
  if (!kWindows) GTEST_SKIP() << "Linux's file systems tell case apart";
  TempDir dir;
  fs::create_directory(dir / "IN");
  EXPECT_FALSE(fs::create_directory(dir / "in"));  // already there
  WriteFile(dir / "IN" / u8"Курс.DAT4", "x");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "in"), dir / "IN");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "IN"), dir / "IN");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "In" / u8"КУРС.dat4"), dir / "IN" / u8"Курс.DAT4");
  // A pattern names no entry: nothing is picked by it.
  EXPECT_EQ(ResolveCaseInsensitive(dir / "in" / "*.dat4"), dir / "IN" / "*.dat4");
}

TEST(CasePath, ListsBySuffixWithoutRegardToCase) {
  TempDir dir;
  const fs::path in = dir / "IN";
  fs::create_directory(in);
  for (const char* name : {"X.DAT4", ".a.dat4", "Курс.Dat4", "b.tk6", "c.dat4.bak", "dat4"}) {
    WriteFile(in / PathFromUtf8(name), "x");
  }
  fs::create_directory(in / "y.dat4");

  const std::vector<FolderEntry> listed = ListFolder(dir / "in", "*.dat4");

  // In the order the file system lists them.
  std::vector<std::string> expectedOrder;
  for (const auto& entry : fs::directory_iterator(in)) {
    const std::string name = Utf8Of(entry.path().filename());
    if (name != "b.tk6" && name != "c.dat4.bak" && name != "dat4") expectedOrder.push_back(name);
  }
  std::vector<std::string> names;
  for (const FolderEntry& e : listed) {
    names.push_back(e.name);
    EXPECT_EQ(e.isDirectory, e.name == "y.dat4") << e.name;
  }
  EXPECT_EQ(names, expectedOrder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".a.dat4", "X.DAT4", "y.dat4", "Курс.Dat4"}));

  const auto cyrillic = ListFolder(dir / "in", "*РС.DAT4");
  ASSERT_EQ(cyrillic.size(), 1u);
  EXPECT_EQ(cyrillic[0].name, "Курс.Dat4");
  EXPECT_EQ(ListFolder(dir / "in", "*").size(), 7u);
  EXPECT_TRUE(ListFolder(dir / "missing", "*.dat4").empty());
}

}  // namespace
}  // namespace varnel::tests