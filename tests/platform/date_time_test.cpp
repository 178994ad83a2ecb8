/*
 * Checks the conversion between calendar fields and a date number, which counts days from 30
 * December 1899 and holds the time of day as a fraction. Known pairs fix the scale, a sweep over
 * years 1 to 9999 checks that encoding and decoding undo each other, and further cases cover
 * rounding and the limits. The remaining tests derive a date separator from a format text or the C
 * library's locale and compare the current time with the system clock.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/test_system.h"

namespace varnel::tests {

using platform::DateSeparatorFromFormat;
using platform::DecodeDateTime;
using platform::EncodeDateTime;
using platform::LocalDateTime;
using platform::NowDateTime;
using platform::SystemDateSeparator;

namespace {

LocalDateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                   int ms = 0) {
  return {year, month, day, hour, minute, second, ms};
}

// Compares field by field, so a failure tells which part of the date is wrong.
void ExpectSame(const LocalDateTime& a, const LocalDateTime& b) {
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.month, b.month);
  EXPECT_EQ(a.day, b.day);
  EXPECT_EQ(a.hour, b.hour);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.millisecond, b.millisecond);
}

// Day numbers checked against an independent calendar.
TEST(DateTime, KnownValuesBothWays) {
  struct Case {
    LocalDateTime t;
    double value;
  };
  // Before the epoch the whole part counts days back, but the time still runs forward within the
  // day: -1.25 is one day back, December 29, plus a quarter of a day, 06:00. The fractions used
  // are exact in binary, which is why the test can compare with plain equality.
  const Case cases[] = {
      {Make(1899, 12, 30), 0.0},      {Make(2026, 12, 14, 12), 46370.5},
      {Make(1900, 1, 1), 2.0},        {Make(1900, 2, 28, 18), 60.75},  // 1900 is no leap year:
      {Make(1900, 3, 1), 61.0},                                        // March follows February 28
      {Make(2000, 1, 1), 36526.0},    {Make(2024, 2, 29, 6), 45351.25},
      {Make(1899, 12, 29, 6), -1.25},  // before the epoch the time is subtracted
      {Make(1, 1, 1), -693593.0},     {Make(9999, 12, 31, 18), 2958465.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(EncodeDateTime(c.t), c.value);
    const auto decoded = DecodeDateTime(c.value);
    ASSERT_TRUE(decoded);
    ExpectSame(*decoded, c.t);
  }
}

TEST(DateTime, RoundTripsAcrossTheWholeRange) {
  for (int year = 1; year <= 9999; year += 7) {
    for (int month = 1; month <= 12; ++month) {
      // Spreads the time of day over the sweep in a repeatable way. For year 1, month 1 it gives
      // 112648 ms, that is 00:01:52.648, and the day below is 1 + 2 = 3. Days stay within 1 to 28,
      // so each month has them.
      const int ms = (year * 7919 + month * 104729) % 86'400'000;
      const LocalDateTime t = Make(year, month, 1 + (year + month) % 28, ms / 3'600'000,
                                   ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
      const auto back = DecodeDateTime(EncodeDateTime(t));
      ASSERT_TRUE(back) << year << "-" << month;
      ExpectSame(*back, t);
    }
  }
}

TEST(DateTime, DecodingRoundsToTheMillisecond) {
  struct Case {
    double value;
    LocalDateTime t;
  };
  // 0.1 of a day is 2.4 hours, but the double is not exactly 0.1, so cutting off could lose a
  // millisecond. In the fifth row 0.4 ms are left until midnight; rounding carries over into the
  // date, from December 14 to 15. The value -0.5 has day part 0 and so means noon on December 30,
  // the same as 0.5.
  const Case cases[] = {
      {0.1, Make(1899, 12, 30, 2, 24)},  // not 02:23:59.999
      {1.0 / 3.0, Make(1899, 12, 30, 8)},
      {-2.1, Make(1899, 12, 28, 2, 24)},
      // Less than half a millisecond before midnight is the next day.
      {46370.0 + (86'400'000.0 - 0.4) / 86'400'000.0, Make(2026, 12, 15)},
      {-0.5, Make(1899, 12, 30, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto decoded = DecodeDateTime(c.value);
    ASSERT_TRUE(decoded);
    ExpectSame(*decoded, c.t);
  }
}

TEST(DateTime, OutOfRangeValues) {
  // The two finite limits are one day outside the range: -693593 is January 1 of year 1, and
  // 2958465 is December 31, 9999.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -693594.0, 2958466.0, 1e300};
  for (const double value : bad) EXPECT_FALSE(DecodeDateTime(value)) << value;

  // Impossible fields give "no date" rather than some other date.
  EXPECT_EQ(EncodeDateTime(Make(1900, 2, 29)), 0.0);
  // The 0.0 returned is also the number of 30 December 1899, so a caller cannot tell that day from
  // an impossible one.
  EXPECT_EQ(EncodeDateTime(Make(2026, 13, 1)), 0.0);
  EXPECT_EQ(EncodeDateTime(Make(2026, 1, 1, 24)), 0.0);
  EXPECT_EQ(EncodeDateTime(Make(0, 1, 1)), 0.0);
}

TEST(DateTime, SeparatorFromFormat) {
  struct Case {
    std::string_view format;
    std::string_view separator;
  };
  // The separator is the text between the first two date fields. Text before the first field
  // ("100%% ") or after the last one ("%d.") does not count, and "%%" between fields is a literal
  // percent sign. Flags and modifiers, as in "%-d" or "%Od", are skipped. %D and %F stand for
  // whole dates with "/" and "-". Where nothing is found, the answer is ".".
  const Case cases[] = {
      {"%d.%m.%Y", "."},     {"%m/%d/%y", "/"},   {"%Y-%m-%d", "-"},
      {"%x", "."},           {"", "."},           {"%D", "/"},
      {"%F", "-"},           {"%-d/%-m/%Y", "/"}, {"%Od.%Om.%EY", "."},
      {"%Y. %m. %d.", ". "}, {"%Y%m%d", "."},     {"100%% %d", "."},
      {"%d%%%m", "%"},       {"%d.", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateSeparatorFromFormat(c.format), c.separator) << c.format;
  }
}

TEST(DateTime, SystemSeparatorReadsTheLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  EXPECT_EQ(SystemDateSeparator(), "/");  // the C locale writes %m/%d/%y
  std::setlocale(LC_TIME, saved.c_str());
}

TEST(DateTime, NowIsTodayInLocalTime) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The clock is read on both sides of the call, so an hour that turns in between is noticed and
    // the attempt repeated.
    const std::time_t before = std::time(nullptr);
    const double now = NowDateTime();
    const std::time_t after = std::time(nullptr);
    const std::tm local = LocalTime(before);
    const std::tm localAfter = LocalTime(after);
    // An hour (or the day) that turned meanwhile would make either answer right.
    if (local.tm_hour != localAfter.tm_hour || local.tm_mday != localAfter.tm_mday) continue;

    const auto t = DecodeDateTime(now);
    ASSERT_TRUE(t);
    // std::tm counts years from 1900 and months from 0.
    EXPECT_EQ(t->year, local.tm_year + 1900);
    EXPECT_EQ(t->month, local.tm_mon + 1);
    EXPECT_EQ(t->day, local.tm_mday);
    EXPECT_EQ(t->hour, local.tm_hour);
    return;
  }
}

}  // namespace
}  // namespace varnel::tests
