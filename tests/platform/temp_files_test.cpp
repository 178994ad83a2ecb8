/*
 * Checks the naming scheme that ties a temporary file to the process that wrote it, and the
 * clean-up that relies on it. A name from TempFileName must give its process number back through
 * TempFileProcess, while near misses must give none. RemoveLeftoverTempFiles then runs on a folder
 * that mixes such names with ordinary ones, where it may delete just the one file whose process
 * has ended.
 */
#include "platform/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_system.h"

namespace varnel::tests {
namespace {

namespace fs = std::filesystem;

TEST(TempFiles, NamesSayTheirProcessAndNoOtherNameDoes) {
  EXPECT_EQ(platform::TempFileName("a.dat4", 123, 4), ".a.dat4.123-4.tmp");
  EXPECT_EQ(platform::TempFileProcess(platform::TempFileName("Курс.dat4", 77, 0)), 77u);
  // 300 characters is more than the 255 bytes common file systems allow in a name; the process
  // number must still be readable.
  EXPECT_EQ(platform::TempFileProcess(platform::TempFileName(std::string(300, 'x'), 5, 9)), 5u);
  for (const char* other :
       {"a.dat4", ".a.dat4", "a.dat4.123-4.tmp", ".a.dat4.123.tmp", ".a.dat4.12x-4.tmp",
        ".a.dat4.123-.tmp", ".a.dat4.-4.tmp", ".123-4.tmp", ".a.dat4.123-4.tmp~", ".IN.new"}) {
    EXPECT_EQ(platform::TempFileProcess(other), std::nullopt) << other;
  }
}

TEST(TempFiles, OnlyTheLeftoversOfEndedProcessesAreRemoved) {
  TempDir dir;
  const std::uint64_t ended = EndedProcess();
  const std::string stale = platform::TempFileName("a.dat4", ended, 0);
  const std::string live = platform::TempFileName("b.dat4", ThisProcess(), 1);
  // Another user's, running (init on Linux).
  const std::string init = platform::TempFileName("c.dat4", OtherRunningProcess(), 2);
  for (const std::string& name :
       {stale, live, init, std::string("a.dat4"), std::string(".x.tmp")}) {
    WriteFile(dir / name, "x");
  }
  // A folder with a stale name and a stale file one level down must both stay: the clean-up
  // neither deletes folders nor descends into them.
  fs::create_directory(dir / platform::TempFileName("folder", ended, 3));
  fs::create_directory(dir / "sub");
  WriteFile(dir / "sub" / platform::TempFileName("d.dat4", ended, 4), "x");

  EXPECT_EQ(platform::RemoveLeftoverTempFiles(dir.path()), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{
      live, init, "a.dat4", ".x.tmp", platform::TempFileName("folder", ended, 3), "sub"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(fs::exists(dir / "sub" / platform::TempFileName("d.dat4", ended, 4)));
  EXPECT_EQ(platform::RemoveLeftoverTempFiles(dir / "missing"), 0);
}

}  // namespace
}  // namespace varnel::tests
