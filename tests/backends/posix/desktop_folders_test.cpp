#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varnel::tests {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(UserDataHome, AnAbsoluteXdgDataHomeElseTheHomesLocalShare) {
  const struct {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/data/u", "/data/u"},
      {nullptr, "/home/u/.local/share"},
      {"", "/home/u/.local/share"},
      {"relative/share", "/home/u/.local/share"},  // invalid by the base-directory rules
  };
  const ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(platform::UserDataHome(), std::filesystem::path(c.expected));
  }
}

}  // namespace
}  // namespace varnel::tests
