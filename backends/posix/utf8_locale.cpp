#include "backends/posix/utf8_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

namespace varnel::posix {

namespace {

struct Category {
  int mask;
  const char* name;
};

// Every category that setlocale(LC_ALL, "") sets from the environment.
constexpr Category kCategories[] = {
    {LC_CTYPE_MASK, "LC_CTYPE"},
    {LC_NUMERIC_MASK, "LC_NUMERIC"},
    {LC_TIME_MASK, "LC_TIME"},
    {LC_COLLATE_MASK, "LC_COLLATE"},
    {LC_MONETARY_MASK, "LC_MONETARY"},
    {LC_MESSAGES_MASK, "LC_MESSAGES"},
    {LC_PAPER_MASK, "LC_PAPER"},
    {LC_NAME_MASK, "LC_NAME"},
    {LC_ADDRESS_MASK, "LC_ADDRESS"},
    {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
    {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"},
};

constexpr std::string_view kAll = "LC_ALL";

bool Names(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// The value of the first `name` in `environment`; empty when it has none.
std::string ValueOf(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (Names(entry, name)) return entry.substr(name.size() + 1);
  }
  return {};
}

}  // namespace

bool SpeaksUtf8(const std::vector<std::string>& environment) {
  // As the C library reads the environment for a locale of "": LC_ALL, else
  // the category's own variable, else LANG, else C; empty values do not count.
  const std::string all = ValueOf(environment, kAll);
  const std::string lang = ValueOf(environment, "LANG");
  const std::string c = "C";
  locale_t locale = nullptr;
  for (const Category& category : kCategories) {
    const std::string own = ValueOf(environment, category.name);
    const std::string& name = !all.empty() ? all : !own.empty() ? own : !lang.empty() ? lang : c;
    const locale_t next = ::newlocale(category.mask, name.c_str(), locale);
    if (!next) {
      if (locale) ::freelocale(locale);
      return false;
    }
    locale = next;
  }
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

std::vector<std::string> SpeakingUtf8(std::vector<std::string> environment) {
  if (SpeaksUtf8(environment)) return environment;
  std::erase_if(environment, [](const std::string& entry) { return Names(entry, kAll); });
  environment.emplace_back("LC_ALL=C.UTF-8");
  return environment;
}

}  // namespace varnel::posix
