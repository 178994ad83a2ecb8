#include "session/year_words.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel {

std::string SplashText(int index) {
  const int clamped = std::clamp(index, kFirstYearWord, kLastYearWord);
  return "Minus " + std::string(YearWords[static_cast<std::size_t>(clamped)]);
}

int SplashIndex(double yearShift) {
  // Converting a double outside int's range is undefined, so the ends are
  // checked before the cast.
  if (std::isnan(yearShift)) return 0;
  const double truncated = std::trunc(yearShift);
  if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(truncated);
}

}  // namespace varnel
