#include <langinfo.h>
#include <time.h>

#include <chrono>

#include "platform/date_time.h"

namespace varnel::platform {

double NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto whole = floor<seconds>(now);
  const time_t epochSeconds = system_clock::to_time_t(whole);
  tm local{};
  if (localtime_r(&epochSeconds, &local) == nullptr) return 0.0;
  LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.millisecond = static_cast<int>(duration_cast<milliseconds>(now - whole).count());
  return EncodeDateTime(t);
}

std::string SystemDateSeparator() {
  // The program selects the user's locale at start-up; here it is only read.
  const char* format = nl_langinfo(D_FMT);
  return DateSeparatorFromFormat(format != nullptr ? format : "");
}

}  // namespace varnel::platform
