/*
 * Checks that the library, input and output paths follow from the executable's path, using an
 * overridden one so that no real installation is needed.
 */
#include "app/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

TEST(Folders, AllBesideTheExecutable) {
  platform::testing::OverrideExecutablePath("/opt/varnel/varnel");
  EXPECT_EQ(ResourceLibraryPath(), fs::path("/opt/varnel/dll/datares.dll"));
  EXPECT_EQ(InFolder(), fs::path("/opt/varnel/in"));
  const fs::path out = OutFolder();
  EXPECT_EQ(out.parent_path(), fs::path("/opt/varnel/out"));
  // The day's stamp: eight digits.
  const std::string day = out.filename().string();
  // Only the form of the stamp is checked, so the result does not depend on the date of the run.
  EXPECT_EQ(day.size(), 8u) << day;
  EXPECT_EQ(day.find_first_not_of("0123456789"), std::string::npos) << day;
  EXPECT_FALSE(fs::exists("/opt/varnel/out"));  // not made here
  platform::testing::OverrideExecutablePath({});
}

}  // namespace
}  // namespace varnel
