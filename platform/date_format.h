#pragma once
// The process's short date format: day and month with two digits, year with
// four, the system's date separator between them ("dd.mm.yyyy" with ".").

#include <string>

namespace varnel::platform {

// Sets the separator used from now on (start-up reads it from the system).
void SetDateSeparator(std::string separator);
const std::string& DateSeparator();

// The date part of a date-time in the short date format; "" for a value that
// is no valid date.
std::string FormatShortDate(double dateTime);

// A date-time as "YYYY-MM-DDTHH:MM:SS" (ISO 8601, local time, no zone);
// "" for a value that is no valid date.
std::string IsoDateTime(double dateTime);

// Today's date in the short date format with every separator removed: eight
// digits, day, month, year.
std::string DateStamp();
// The same for a given date-time (for tests and for the start day).
std::string DateStampOf(double dateTime);

}  // namespace varnel::platform
