#include "platform/date_time.h"

#include <cmath>
#include <cstring>

namespace varnel::platform {

namespace {

constexpr long long kMsPerDay = 86'400'000;
// Day numbers of 0001-01-01 and 9999-12-31 counted from 1899-12-30.
constexpr long long kFirstDay = -693'593;
constexpr long long kLastDay = 2'958'465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm:
// eras of 400 years, years starting in March so leap days come last).
constexpr long long DaysFromCivil(long long year, long long month, long long day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
  long long year;
  int month;
  int day;
};

constexpr CivilDate CivilFromDays(long long days) {
  days += 719'468;
  const long long era = (days >= 0 ? days : days - 146'096) / 146'097;
  const long long dayOfEra = days - era * 146'097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr long long kEpochOffset = DaysFromCivil(1899, 12, 30);
static_assert(DaysFromCivil(1, 1, 1) - kEpochOffset == kFirstDay);
static_assert(DaysFromCivil(9999, 12, 31) - kEpochOffset == kLastDay);

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValid(const LocalDateTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.millisecond >= 0 &&
         t.millisecond <= 999;
}

// Length of a strftime conversion starting at `pos` (a '%'): flags, width and
// an E/O modifier come before the conversion character; 0 when cut short.
std::size_t ConversionLength(std::string_view format, std::size_t pos) {
  std::size_t i = pos + 1;
  while (i < format.size() && std::strchr("_-0^#", format[i]) != nullptr) ++i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  return i < format.size() ? i + 1 - pos : 0;
}

// The composite conversions that stand for a whole date.
std::string ExpandCompositeDates(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == 'D') {
        out += "%m/%d/%y";
        ++i;
        continue;
      }
      if (next == 'F') {
        out += "%Y-%m-%d";
        ++i;
        continue;
      }
      out += format[i];
      out += next;
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

}  // namespace

// Before 1899-12-30 the integer part still names the day and the time of day
// is subtracted: 1899-12-29 06:00 is -1.25. That is the long-standing meaning
// of negative values in this format, so old files decode as they were meant.
// Fields out of range give 0, "no date", rather than a wrong date.
double EncodeDateTime(const LocalDateTime& t) {
  if (!IsValid(t)) return 0.0;
  const long long days = DaysFromCivil(t.year, t.month, t.day) - kEpochOffset;
  const long long ms = ((t.hour * 60LL + t.minute) * 60LL + t.second) * 1000LL + t.millisecond;
  const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  const double whole = static_cast<double>(days);
  return days < 0 ? whole - fraction : whole + fraction;
}

std::optional<LocalDateTime> DecodeDateTime(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay)) {
    return std::nullopt;
  }
  long long days = static_cast<long long>(whole);
  // Rounded to the millisecond so that binary fractions such as 0.1 of a day
  // decode to the time they were meant to be, not one millisecond short.
  long long ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {
    ++days;
    ms -= kMsPerDay;
  }
  if (days > kLastDay) return std::nullopt;

  const CivilDate date = CivilFromDays(days + kEpochOffset);
  LocalDateTime t;
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60'000 % 60);
  t.hour = static_cast<int>(ms / 3'600'000);
  return t;
}

std::string DateSeparatorFromFormat(std::string_view strftimeFormat) {
  const std::string format = ExpandCompositeDates(strftimeFormat);
  bool afterFirst = false;
  std::string separator;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      if (afterFirst) separator += '%';
      i += 2;
      continue;
    }
    if (format[i] == '%') {
      const std::size_t length = ConversionLength(format, i);
      if (length == 0) break;  // a dangling '%' ends the format
      if (afterFirst) return separator.empty() ? "." : separator;
      afterFirst = true;
      i += length;
      continue;
    }
    if (afterFirst) separator += format[i];
    ++i;
  }
  return ".";
}

}  // namespace varnel::platform
