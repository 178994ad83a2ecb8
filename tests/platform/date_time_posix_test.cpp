// The date separator of the locale that the environment names (LANG and the
// LC_ variables name it on POSIX systems only: Windows takes the user's
// locale from its settings).

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "tests/support/scoped_env.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

// As start-up does it: LC_TIME from the environment, then the separator. The
// 8-bit locale is there because the program once left such a user with the
// C locale's "/" instead of their own.
TEST(DateTime, SystemSeparatorFollowsTheUsersLocale) {
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  std::vector<std::string> missing;
  for (const char* name : {"de_DE.UTF-8", "de_DE"}) {  // de_DE is ISO-8859-1
    SCOPED_TRACE(name);
    const tests::ScopedEnv all("LC_ALL", std::nullopt);
    const tests::ScopedEnv time("LC_TIME", std::nullopt);
    const tests::ScopedEnv lang("LANG", name);
    if (!std::setlocale(LC_TIME, "")) {
      missing.emplace_back(name);
      continue;
    }
    EXPECT_EQ(SystemDateSeparator(), ".");
    std::setlocale(LC_TIME, saved.c_str());
  }
  std::setlocale(LC_TIME, saved.c_str());
  if (!missing.empty()) {
    GTEST_SKIP() << "locale " << missing.front()
                 << " is not installed; scripts/locales.sh (run by scripts/deps.sh) makes it";
  }
}

}  // namespace
}  // namespace varnel::tests
