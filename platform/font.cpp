#include "platform/font.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace varnel::platform {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the first 1, 2, ... characters of a text end, found only as far as
// asked, so that a search near the start of a long text stays cheap.
class CharacterEnds {
 public:
  explicit CharacterEnds(std::string_view text) : m_text(text) {}
  // The byte offset after `count` characters; the text's size when it has
  // fewer.
  std::size_t After(std::size_t count) {
    while (m_ends.size() < count && Last() < m_text.size()) {
      std::size_t at = Last() + 1;
      while (at < m_text.size() && IsContinuationByte(m_text[at])) ++at;
      m_ends.push_back(at);
    }
    return count == 0 || m_ends.empty() ? 0 : m_ends[std::min(count, m_ends.size()) - 1];
  }

 private:
  std::size_t Last() const { return m_ends.empty() ? 0 : m_ends.back(); }
  std::string_view m_text;
  std::vector<std::size_t> m_ends;
};

}  // namespace

int PointsToPixels(int points) {
  // points * 96 / 72 with the quotient rounded half away from zero, the way
  // the original platform's MulDiv rounds it.
  const long long product = static_cast<long long>(points) * 96;
  long long quotient = product / 72;
  const long long remainder = product % 72;
  if (2 * std::llabs(remainder) >= 72) quotient += product < 0 ? -1 : 1;
  return static_cast<int>(quotient);
}

// Doubling, then halving, the number of characters tried: the search looks
// at no more than twice the head it finds, whatever follows.
std::size_t FittingHead(const Font& font, std::string_view utf8, int width) {
  CharacterEnds ends(utf8);
  const auto fits = [&](std::size_t count) {
    return font.TextWidth(utf8.substr(0, ends.After(count))) <= width;
  };
  std::size_t good = 1;  // characters that fit (or the one taken anyway)
  std::size_t bad = 0;   // characters known not to fit; 0 while none are
  while (bad == 0) {
    if (ends.After(good) >= utf8.size()) return utf8.size();
    if (fits(good * 2)) {
      good *= 2;
    } else {
      bad = good * 2;
    }
  }
  while (bad - good > 1) {
    const std::size_t middle = good + (bad - good) / 2;
    if (fits(middle)) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  return ends.After(good);
}

std::string_view VisibleHead(const Font& font, std::string_view utf8, int room) {
  constexpr std::size_t kShort = 256;  // drawn whole without measuring
  if (utf8.size() <= kShort) return utf8;
  std::size_t end = FittingHead(font, utf8, room);
  if (end < utf8.size()) ++end;
  while (end < utf8.size() && IsContinuationByte(utf8[end])) ++end;
  return utf8.substr(0, end);
}

std::uint32_t CoverageOver(std::uint32_t under, base::Colour colour, unsigned coverage) {
  if (coverage == 0) return under;
  const unsigned alpha = (coverage * (colour >> 24) + 127) / 255;
  const unsigned underAlpha = under >> 24;
  const unsigned top = alpha * 255;  // weights times 255
  const unsigned bottom = underAlpha * (255 - alpha);
  const unsigned total = top + bottom;
  if (total == 0) return under;
  std::uint32_t out = ((total + 127) / 255) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned c = (colour >> shift) & 0xFF;
    const unsigned u = (under >> shift) & 0xFF;
    out |= ((c * top + u * bottom + total / 2) / total) << shift;
  }
  return out;
}

}  // namespace varnel::platform
