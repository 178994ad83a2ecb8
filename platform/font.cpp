#include "platform/font.h"

#include <cstdlib>

namespace varnel::platform {

int PointsToPixels(int points) {
  // points * 96 / 72 with the quotient rounded half away from zero, the way
  // the original platform's MulDiv rounds it.
  const long long product = static_cast<long long>(points) * 96;
  long long quotient = product / 72;
  const long long remainder = product % 72;
  if (2 * std::llabs(remainder) >= 72) quotient += product < 0 ? -1 : 1;
  return static_cast<int>(quotient);
}

}  // namespace varnel::platform
