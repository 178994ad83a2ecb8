#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

TEST(Process, ExecutablePathAndOverride) {
  const std::filesystem::path real = ExecutablePath();
  EXPECT_TRUE(real.is_absolute()) << real;
  EXPECT_EQ(real.filename(), "posix_tests");
  EXPECT_TRUE(FileExists(real));
  EXPECT_EQ(ExecutableFolder(), real.parent_path());

  platform::testing::OverrideExecutablePath("/opt/varnel/prog");
  EXPECT_EQ(ExecutablePath(), "/opt/varnel/prog");
  EXPECT_EQ(ExecutableFolder(), "/opt/varnel");
  platform::testing::OverrideExecutablePath({});
  EXPECT_EQ(ExecutablePath(), real);
}

}  // namespace
}  // namespace varnel::tests