// Feeds arbitrary bytes to the course reader, then checks that what it read
// survives a write and a second read unchanged.
//
// The input is a whole course file. Its first byte picks the layout: 117, the
// low byte of the header size the writer puts in .arc4 files, selects .arc4 and
// anything else the short layout. So course files of either kind serve as
// seeds as they are (a single file or a folder of them, as libFuzzer takes).

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "base/little_endian.h"
#include "course/course.h"
#include "course/course_codec.h"

namespace {

constexpr std::uint8_t kArc4Selector = 117;
constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kRecordSize = 725;
// Records the input does not hold read as zeros; a few of them show that path,
// thousands only slow every run down.
constexpr std::size_t kMissingRecordsTried = 4;

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// All but TextCount: it counts the texts the file announced, and the writer
// always announces three.
bool SameEntry(const varnel::course::CourseEntry& a, const varnel::course::CourseEntry& b) {
  for (std::size_t i = 0; i < a.SessionDates.size(); ++i) {
    if (!SameBits(a.SessionDates[i], b.SessionDates[i])) {
      return false;
    }
  }
  return a.Name == b.Name && SameBits(a.Aux1, b.Aux1) && SameBits(a.Aux2, b.Aux2) &&
         SameBits(a.Aux3, b.Aux3) && a.Phases == b.Phases && a.SessionCount == b.SessionCount &&
         a.AuxWord == b.AuxWord && a.FirstFigure == b.FirstFigure && a.LastFigure == b.LastFigure &&
         a.Texts == b.Texts && a.ValueBlock == b.ValueBlock;
}

// Every field the reader fills, compared bit for bit.
bool SameCourse(const varnel::course::Course& a, const varnel::course::Course& b) {
  if (a.Title != b.Title || !SameBits(a.YearShift, b.YearShift) ||
      a.Items.size() != b.Items.size() || (a.ExtraBlock == nullptr) != (b.ExtraBlock == nullptr)) {
    return false;
  }
  for (std::size_t i = 0; i < a.Items.size(); ++i) {
    if (!SameEntry(*a.Items[i], *b.Items[i])) {
      return false;
    }
  }
  return a.ExtraBlock == nullptr || SameEntry(*a.ExtraBlock, *b.ExtraBlock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel::course;
  if (size == 0) {
    return 0;
  }
  const bool arc4 = data[0] == kArc4Selector;
  if (size > kCountOffset + 1) {
    const std::size_t count = varnel::base::little_endian::GetU16(data + kCountOffset);
    if (count > size / kRecordSize + kMissingRecordsTried) {
      return 0;
    }
  }

  MemoryByteSource source(std::span<const std::uint8_t>(data, size));
  Course first{std::filesystem::path()};
  if (DecodeCourse(source, arc4, first) != LoadResult::Ok) {
    return 0;
  }
  const std::vector<std::uint8_t> encoded = EncodeCourse(first, arc4);

  MemoryByteSource again(encoded);
  Course second{std::filesystem::path()};
  if (DecodeCourse(again, arc4, second) != LoadResult::Ok) {
    std::abort();  // the writer produced a file its own reader refuses
  }
  if (!SameCourse(first, second)) {
    std::abort();  // the writer lost or moved a field the reader had read
  }
  if (EncodeCourse(second, arc4) != encoded) {
    std::abort();  // the same course gave different bytes
  }
  return 0;
}
