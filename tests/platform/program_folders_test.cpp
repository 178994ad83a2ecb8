#include "platform/program_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace varnel::tests {
namespace {

namespace fs = std::filesystem;

TEST(Folders, AllBesideTheExecutable) {
  const fs::path program = "/opt/varnel";
  EXPECT_EQ(ResourceLibraryPath(program), fs::path("/opt/varnel/dll/datares.dll"));
  EXPECT_EQ(InFolder(program), fs::path("/opt/varnel/in"));
  const fs::path out = OutFolder(program);
  EXPECT_EQ(out.parent_path(), fs::path("/opt/varnel/out"));
  // The day's stamp: eight digits.
  const std::string day = out.filename().string();
  EXPECT_EQ(day.size(), 8u) << day;
  EXPECT_EQ(day.find_first_not_of("0123456789"), std::string::npos) << day;
  EXPECT_FALSE(fs::exists(program / "out"));  // not made here

  // The day is the one fixed at the first call, whatever the folder.
  EXPECT_EQ(OutFolder("/elsewhere"), fs::path("/elsewhere/out") / day);
}

}  // namespace
}  // namespace varnel::tests