/*
 * Checks what the program reports about its own executable: an absolute path to an existing file,
 * with the folder matching. Renaming the test binary breaks it.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace varnel::tests {

using platform::ExecutableFolder;
using platform::ExecutablePath;
using platform::FileExists;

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
