/*
 * Finds the user's message locale from the environment, where a variable set empty counts as
 * unset.
 */
#include "platform/user_locale.h"

#include <cstdlib>

namespace varnel::platform {

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(variable); value && *value) return value;
  }
  return {};
}

}  // namespace varnel::platform
