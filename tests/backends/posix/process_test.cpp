/*
 * Checks that the reported executable path is absolute, names the existing posix_tests binary and
 * has the reported executable folder as its parent.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

TEST(Process, ExecutablePathIsTheRunningFile) {
  const std::filesystem::path real = ExecutablePath();
  EXPECT_TRUE(real.is_absolute()) << real;
  EXPECT_EQ(real.filename(), "posix_tests");
  EXPECT_TRUE(FileExists(real));
  EXPECT_EQ(ExecutableFolder(), real.parent_path());
}

}  // namespace
}  // namespace varnel::tests
