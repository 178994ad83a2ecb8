#pragma once
// The language the user reads the desktop in.

#include <string>

namespace varnel::platform {

// The name of the user's locale for messages, as the system spells it: on
// Linux the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// ("ru_RU.UTF-8"), as the C library picks the language of its own messages;
// on Windows the user's interface language ("ru-RU"). Empty when none is set.
std::string UserLocaleName();

}  // namespace varnel::platform
