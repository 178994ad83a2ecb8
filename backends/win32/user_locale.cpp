#include "platform/user_locale.h"

#include <windows.h>

#include "backends/win32/wide_text.h"

namespace varnel::platform {

std::string UserLocaleName() {
  // The interface language rather than the formats' locale: a Russian
  // display language with English formats still reads Russian.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID language = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return {};
  return win32::Narrow(name);
}

}  // namespace varnel::platform
