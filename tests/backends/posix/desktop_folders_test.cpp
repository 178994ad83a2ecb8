/*
 * Checks that UserDataHome takes XDG_DATA_HOME when it is an absolute path and otherwise falls
 * back to .local/share under HOME.
 */
#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace varnel::tests {
namespace {

TEST(UserDataHome, AnAbsoluteXdgDataHomeElseTheHomesLocalShare) {
  const struct {
    std::optional<std::string> xdg;
    const char* expected;
  } cases[] = {
      {"/data/u", "/data/u"},
      {std::nullopt, "/home/u/.local/share"},
      {"", "/home/u/.local/share"},
      {"relative/share", "/home/u/.local/share"},  // invalid by the base-directory rules
  };
  const ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    // Made anew for each row, so one row's value does not serve the next; nullopt is the unset
    // case.
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(platform::UserDataHome(), std::filesystem::path(c.expected));
  }
}

}  // namespace
}  // namespace varnel::tests
