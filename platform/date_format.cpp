/*
 * Turns date-time numbers into text by way of DecodeDateTime; a value that it cannot decode
 * becomes an empty string in every format. The short date and the stamp made from it share one
 * process-wide separator, while IsoDateTime ignores it.
 */
#include "platform/date_format.h"

#include <cstdio>
#include <utility>

#include "platform/date_time.h"

namespace varnel::platform {

namespace {
std::string& SeparatorStorage() {
  static std::string separator = ".";
  return separator;
}
}  // namespace

void SetDateSeparator(std::string separator) { SeparatorStorage() = std::move(separator); }

const std::string& DateSeparator() { return SeparatorStorage(); }

std::string FormatShortDate(double dateTime) {
  const auto t = platform::DecodeDateTime(dateTime);
  if (!t) return {};
  char day[8], month[8], year[8];
  std::snprintf(day, sizeof day, "%02d", t->day);
  std::snprintf(month, sizeof month, "%02d", t->month);
  std::snprintf(year, sizeof year, "%04d", t->year);
  const std::string& sep = DateSeparator();
  return std::string(day) + sep + month + sep + year;
}

std::string DateStampOf(double dateTime) {
  const std::string& sep = DateSeparator();
  std::string text = FormatShortDate(dateTime);
  // An empty separator is found at every position and erasing it removes nothing, so the loop
  // below would never end.
  if (sep.empty()) return text;
  // Searches again from the same position because the erase moved the rest left: "05.03.2024"
  // becomes "05032024".
  for (auto pos = text.find(sep); pos != std::string::npos; pos = text.find(sep, pos)) {
    text.erase(pos, sep.size());
  }
  return text;
}

std::string IsoDateTime(double dateTime) {
  const std::optional<platform::LocalDateTime> t = platform::DecodeDateTime(dateTime);
  if (!t) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month, t->day,
                t->hour, t->minute, t->second);
  return text;
}

std::string DateStamp() { return DateStampOf(platform::NowDateTime()); }

}  // namespace varnel::platform
