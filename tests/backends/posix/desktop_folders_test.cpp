/*
 * Checks how the user's folders and message language are derived from environment variables. Each
 * test walks a table, sets the variables for one row through ScopedEnv and compares the platform
 * function's answer with the row's expectation. The functions read the process environment, so the
 * variables must be set before the call.
 */
#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/user_locale.h"
#include "tests/support/scoped_env.h"

namespace varnel::tests {
namespace {

// The data home and the cache home follow the same base-directory rules.
TEST(UserHomes, AnAbsoluteXdgVariableElseTheirFolderInTheHome) {
  const struct {
    const char* variable;
    std::filesystem::path (*folder)();
    const char* fallback;
  } homes[] = {
      {"XDG_DATA_HOME", platform::UserDataHome, "/home/u/.local/share"},
      {"XDG_CACHE_HOME", platform::UserCacheHome, "/home/u/.cache"},
  };
  const struct {
    std::optional<std::string> xdg;
    const char* expected;  // null: the fallback
  } cases[] = {
      {"/data/u", "/data/u"},
      {std::nullopt, nullptr},
      {"", nullptr},
      {"relative/share", nullptr},  // invalid by the base-directory rules
  };
  // Fixed for the whole test, so that the fallbacks are known paths.
  const ScopedEnv home("HOME", "/home/u");
  for (const auto& h : homes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(h.variable) + "=" + c.xdg.value_or("(unset)"));
      // An empty or relative value must act like an unset one: XDG_CACHE_HOME=relative/share still
      // gives /home/u/.cache.
      const ScopedEnv xdg(h.variable, c.xdg);
      EXPECT_EQ(h.folder(), std::filesystem::path(c.expected ? c.expected : h.fallback));
    }
  }
}

// The C library's order for the language of messages.
TEST(UserLocaleName, LcAllThenLcMessagesThenLang) {
  using Env = std::optional<std::string>;
  const struct {
    Env all, messages, lang;
    const char* expected;
  } cases[] = {
      {"ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"},
      {std::nullopt, "en_US.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8"},
      {"", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // All three are set in each row, so the locale of the machine running the test cannot leak in.
    const ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(platform::UserLocaleName(), c.expected);
  }
}

}  // namespace
}  // namespace varnel::tests
