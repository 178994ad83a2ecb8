#include "backends/win32/clock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/date_time.h"

namespace varnel::tests {
namespace {

TEST(Win32Clock, TheSeparatorOfADatePicture) {
  const struct {
    const wchar_t* picture;
    const char* separator;
  } cases[] = {
      {L"dd.MM.yyyy", "."},
      {L"M/d/yyyy", "/"},
      {L"yyyy-MM-dd", "-"},
      {L"d. M. yyyy", ". "},
      {L"dd'-'MM'-'yyyy", "-"},  // quoted, as the Control Panel writes it
      {L"yyyy'\u5e74'M'\u6708'd'\u65e5'", "\xE5\xB9\xB4"},  // 年, in UTF-8
      {L"d''MM''yy", "'"},                                  // '' is a quote
      {L"ddMMyyyy", "."},                                   // nothing between the fields
      {L"dddd", "."},                                       // one field only
      {L"", "."},
      {L"gg yyyy/MM/dd", " "},  // the era is a field too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::DateSeparatorFromPicture(c.picture), c.separator);
  }
}

TEST(Win32Clock, TheSystemsSeparatorIsShortAndNoDigit) {
  const std::string separator = platform::SystemDateSeparator();
  ASSERT_FALSE(separator.empty());
  EXPECT_LE(separator.size(), 4u) << separator;
  EXPECT_EQ(separator.find_first_of("0123456789dMyg"), std::string::npos) << separator;
}

TEST(Win32Clock, NowIsTheLocalTime) {
  SYSTEMTIME before{};
  ::GetLocalTime(&before);
  const double now = platform::NowDateTime();
  const auto decoded = platform::DecodeDateTime(now);
  ASSERT_TRUE(decoded);
  platform::LocalDateTime expected;
  expected.year = before.wYear;
  expected.month = before.wMonth;
  expected.day = before.wDay;
  expected.hour = before.wHour;
  expected.minute = before.wMinute;
  expected.second = before.wSecond;
  expected.millisecond = before.wMilliseconds;
  // Within a few seconds of the clock read just before.
  EXPECT_LT(std::abs(now - platform::EncodeDateTime(expected)), 5.0 / 86400) << now;
}

}  // namespace
}  // namespace varnel::tests
