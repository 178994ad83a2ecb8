/*
 * Checks the splash text in two steps, from a year shift to a whole index and from the index to
 * words, and that the word table has no gaps or duplicates.
 */
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session/year_words.h"

namespace varnel::tests {

using session::kFirstYearWord;
using session::SplashIndex;
using session::SplashText;
using session::YearWords;
namespace {

TEST(YearWords, SplashFollowsTheYearShiftAndKeepsToTheTable) {
  const struct {
    double shift;
    int index;
    const char* text;
  } cases[] = {
      {1, 1, "Minus one year"},
      {21, 21, "Minus twenty one year"},
      {30, 30, "Minus thirty years"},
      {2.9, 2, "Minus two years"},
      {30.5, 30, "Minus thirty years"},
      {0, 0, "Minus one year"},
      {-5, -5, "Minus one year"},
      {31, 31, "Minus thirty years"},
      {4294967297.0, 1, "Minus one year"},  // low 32 bits of the 64-bit whole
      {4294967295.0, -1, "Minus one year"},
      {1e300, 0, "Minus one year"},
      {-1e300, 0, "Minus one year"},
      {std::numeric_limits<double>::infinity(), 0, "Minus one year"},
      {std::nan(""), 0, "Minus one year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    // The index itself is not limited to the table: 31 and -5 come through unchanged, and
    // SplashText then takes the nearest end. Shifts too large for 64 bits, infinity and NaN give
    // 0.
    const std::int32_t index = SplashIndex(c.shift);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(SplashText(index), c.text);
  }
}

TEST(YearWords, EveryIndexHasItsOwnText) {
  EXPECT_EQ(YearWords[12], "twelve years");
  EXPECT_EQ(YearWords[29], "twenty nine years");
  // Entries before the first word are skipped; a set drops duplicates, so 30 means all differ.
  const std::set<std::string_view> distinct(YearWords.begin() + kFirstYearWord, YearWords.end());
  EXPECT_EQ(distinct.size(), 30u);
  EXPECT_FALSE(distinct.contains(""));
}

}  // namespace
}  // namespace varnel::tests
