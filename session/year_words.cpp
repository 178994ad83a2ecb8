#include "session/year_words.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::session {

std::string SplashText(int index) {
  const int clamped = std::clamp(index, kFirstYearWord, kLastYearWord);
  return "Minus " + std::string(YearWords[static_cast<std::size_t>(clamped)]);
}

std::int32_t SplashIndex(double yearShift) {
  // Truncated to 64 bits as the processor does it: a value that does not fit
  // (or is not a number) becomes the 64-bit minimum, never undefined
  // behaviour; then the low 32 bits.
  const double truncated = std::trunc(yearShift);
  std::int64_t whole = std::numeric_limits<std::int64_t>::min();
  if (truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0) {
    whole = static_cast<std::int64_t>(truncated);
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

}  // namespace varnel::session
