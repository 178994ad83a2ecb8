#pragma once
// Date-times as the course files store them: a double counting days since
// 30 December 1899, the fraction being the time of day. 0 stands for no date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

struct LocalDateTime {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Pure calendar arithmetic (proleptic Gregorian, no time zone involved).
double EncodeDateTime(const LocalDateTime& t);
// Empty optional for a value that is not finite or lies outside years 1..9999.
std::optional<LocalDateTime> DecodeDateTime(double value);

// The current local date and time as a date-time double.
double NowDateTime();

// The system's date separator, taken from the locale's date format; "." when
// the format shows none. Reads the process locale (LC_TIME).
std::string SystemDateSeparator();
// The same rule applied to a strftime-style date format such as "%d.%m.%Y".
std::string DateSeparatorFromFormat(std::string_view strftimeFormat);

}  // namespace varnel::platform
