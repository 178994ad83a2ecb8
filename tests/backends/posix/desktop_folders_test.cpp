#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/user_locale.h"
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
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(platform::UserDataHome(), std::filesystem::path(c.expected));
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
    const ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(platform::UserLocaleName(), c.expected);
  }
}

}  // namespace
}  // namespace varnel::tests
