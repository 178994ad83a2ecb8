/*
 * Checks the three texts made from a date number: the short date with a configurable separator,
 * the eight-digit stamp and the ISO form. Dates are encoded first and then formatted, and a value
 * that is no valid date must give an empty text. The separator is process-wide state, so tests
 * that change it use a fixture that puts the old one back.
 */
#include "platform/date_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace varnel::tests {

using platform::DateSeparator;
using platform::DateStamp;
using platform::DateStampOf;
using platform::FormatShortDate;
using platform::IsoDateTime;
using platform::SetDateSeparator;
namespace {

// Restores the process-wide separator after each test.
class DateFormat : public ::testing::Test {
 protected:
  void TearDown() override { SetDateSeparator(m_saved); }

 private:
  // Initialised when the fixture is constructed, before the test body can change the separator.
  std::string m_saved = DateSeparator();
};

// The stamp of the current day varies, so only its form can be checked.
bool IsEightDigits(std::string_view text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

TEST_F(DateFormat, DayMonthYearWithTheSeparator) {
  const double dec14 = platform::EncodeDateTime({2026, 12, 14, 12, 0, 0, 0});
  // The last millisecond of a day: the date must not round up to March 8. Year 5 shows the padding
  // to four digits.
  const double early = platform::EncodeDateTime({5, 3, 7, 23, 59, 59, 999});
  struct Case {
    std::string_view separator;
    std::string_view dec14;
    std::string_view early;
  };
  // A separator may be longer than one character, as in the last row.
  const Case cases[] = {
      {".", "14.12.2026", "07.03.0005"},
      {"/", "14/12/2026", "07/03/0005"},
      {"-", "14-12-2026", "07-03-0005"},
      {". ", "14. 12. 2026", "07. 03. 0005"},
  };
  for (const Case& c : cases) {
    SetDateSeparator(std::string(c.separator));
    EXPECT_EQ(FormatShortDate(dec14), c.dec14);
    EXPECT_EQ(FormatShortDate(early), c.early);
    // The stamp never carries the separator.
    EXPECT_EQ(DateStampOf(dec14), "14122026") << c.separator;
    EXPECT_EQ(DateStampOf(early), "07030005") << c.separator;
    EXPECT_TRUE(IsEightDigits(DateStamp())) << DateStamp();
  }
  EXPECT_EQ(FormatShortDate(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(IsoDateTime, DateAndTimeOfDayWithoutZone) {
  // The 999 milliseconds are cut off, not rounded: the second stays 07.
  EXPECT_EQ(IsoDateTime(platform::EncodeDateTime({2026, 12, 14, 9, 5, 7, 999})),
            "2026-12-14T09:05:07");
  EXPECT_EQ(IsoDateTime(platform::EncodeDateTime({5, 3, 7, 23, 59, 59, 0})), "0005-03-07T23:59:59");
  EXPECT_EQ(IsoDateTime(1e300), "");
}

}  // namespace
}  // namespace varnel::tests
