#include "course/course_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "base/little_endian.h"
#include "course/course_layout.h"

namespace varnel::course {

namespace L = course_layout;

static_assert(L::kSessionDateCount == kSessionSlots);
static_assert(L::kValueBlockSize == kValueBlockSize);

std::size_t MemoryByteSource::Read(std::uint8_t* buffer, std::size_t size) {
  const std::size_t n = std::min(size, m_bytes.size() - m_pos);
  if (n > 0) {
    std::memcpy(buffer, m_bytes.data() + m_pos, n);
  }
  m_pos += n;
  return n;
}

namespace {

// Every offset below comes from the layout table and lies inside the buffer
// whose size the caller fixed.
using base::little_endian::GetF64;
using base::little_endian::GetI32;
using base::little_endian::GetU16;
using base::little_endian::PutF64;
using base::little_endian::PutI32;
using base::little_endian::PutU16;

// The field holds at most 100 characters; a larger length byte reads all 100.
std::string GetShortString(const std::uint8_t* p) {
  const std::size_t n = std::min<std::size_t>(p[0], L::kShortStringMax);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}
void PutShortString(std::uint8_t* p, std::string_view text) {
  const std::size_t n = std::min(text.size(), L::kShortStringMax);
  p[0] = static_cast<std::uint8_t>(n);
  std::memcpy(p + 1, text.data(), n);
}

void GetPhases(const std::uint8_t* p, std::array<PhaseSpec, 3>& phases) {
  for (std::size_t i = 0; i < L::kPhaseCount; ++i) {
    const std::uint8_t* q = p + i * L::kPhaseSize;
    phases[i].Value = GetI32(q + L::kPhaseValue);
    phases[i].Colour = GetU16(q + L::kPhaseColour);
    phases[i].Carried = {q[L::kPhaseCarried], q[L::kPhaseCarried + 1]};
  }
}
void PutPhases(std::uint8_t* p, const std::array<PhaseSpec, 3>& phases) {
  for (std::size_t i = 0; i < L::kPhaseCount; ++i) {
    std::uint8_t* q = p + i * L::kPhaseSize;
    PutI32(q + L::kPhaseValue, phases[i].Value);
    PutU16(q + L::kPhaseColour, phases[i].Colour);
    q[L::kPhaseCarried] = phases[i].Carried[0];
    q[L::kPhaseCarried + 1] = phases[i].Carried[1];
  }
}

// Fills the buffer from the source; bytes past the end read as zero.
template <std::size_t N>
void ReadBlock(ByteSource& source, std::array<std::uint8_t, N>& block) {
  const std::size_t got = source.Read(block.data(), N);
  if (got < N) {
    std::memset(block.data() + got, 0, N - got);
  }
}

// The 70 dates of a record. On a little-endian host the bytes are the doubles
// already, and one copy takes them all.
void GetSessionDates(const std::uint8_t* p, SessionDateSlots& dates) {
  std::array<double, L::kSessionDateCount> values;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(values.data(), p, sizeof(values));
  } else {
    for (std::size_t i = 0; i < L::kSessionDateCount; ++i) {
      values[i] = GetF64(p + 8 * i);
    }
  }
  dates.Assign(values);
}
// Only the stored dates: the record was zeroed, and the rest are zero.
void PutSessionDates(std::uint8_t* p, const SessionDateSlots& dates) {
  const std::span<const double> stored = dates.Stored();
  if constexpr (std::endian::native == std::endian::little) {
    if (!stored.empty()) {
      std::memcpy(p, stored.data(), stored.size_bytes());
    }
  } else {
    for (std::size_t i = 0; i < stored.size(); ++i) {
      PutF64(p + 8 * i, stored[i]);
    }
  }
}

// One text after a spiritual-therapy record. False when the length itself
// could not be read, i.e. the input has ended.
bool ReadText(ByteSource& source, std::u16string& text) {
  std::array<std::uint8_t, L::kTextLengthSize> lengthBytes{};
  if (source.Read(lengthBytes.data(), lengthBytes.size()) < lengthBytes.size()) {
    return false;
  }
  text.clear();
  const std::int64_t length = GetI32(lengthBytes.data());
  if (length <= 0) {
    return true;
  }
  // The length is not trusted: never ask for more than the input still holds.
  const std::uint64_t wanted = static_cast<std::uint64_t>(length) * L::kCodeUnitSize;
  const auto take = static_cast<std::size_t>(std::min(wanted, source.Remaining()));
  // An odd last byte becomes a code unit whose missing half reads as zero.
  if constexpr (std::endian::native == std::endian::little) {
    // The code units as they lie in the file: read straight into the text.
    text.resize((take + 1) / L::kCodeUnitSize);
    const std::size_t got = source.Read(reinterpret_cast<std::uint8_t*>(text.data()), take);
    text.resize((got + 1) / L::kCodeUnitSize);
  } else {
    std::vector<std::uint8_t> bytes(take);
    const std::size_t got = source.Read(bytes.data(), bytes.size());
    text.resize((got + 1) / L::kCodeUnitSize);
    bytes.resize(text.size() * L::kCodeUnitSize);  // the zero half of an odd last byte
    for (std::size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(GetU16(bytes.data() + i * L::kCodeUnitSize));
    }
  }
  return true;
}

std::unique_ptr<CourseEntry> DecodeRecord(ByteSource& source) {
  std::array<std::uint8_t, L::kRecordSize> rec;
  ReadBlock(source, rec);
  const std::uint8_t* p = rec.data();
  auto entry =
      std::make_unique<CourseEntry>(GetShortString(p + L::kRecName), GetF64(p + L::kRecAux1),
                                    GetF64(p + L::kRecAux2), GetF64(p + L::kRecAux3));
  GetPhases(p + L::kRecPhases, entry->Phases);
  entry->SessionCount = GetI32(p + L::kRecSessionCount);
  entry->AuxWord = GetU16(p + L::kRecAuxWord);
  GetSessionDates(p + L::kRecSessionDates, entry->SessionDates);
  entry->FirstFigure = GetU16(p + L::kRecFirstFigure);
  entry->LastFigure = p[L::kRecLastFigure];

  if (IsSpiritualBlock(entry->Name)) {
    const std::int32_t announced = GetI32(p + L::kRecTextCount);
    std::u16string text;
    for (std::int32_t t = 0; t < announced; ++t) {
      // Once a length cannot be read the input is spent and every further
      // pass would add nothing, so stop instead of spinning through them.
      if (!ReadText(source, text)) {
        break;
      }
      // Texts beyond the three slots are read past, to stay in step, and dropped.
      if (entry->TextCount < CourseEntry::TextSlotCount()) {
        entry->AddText(std::move(text));
      }
    }
  }
  return entry;
}

}  // namespace

LoadResult DecodeCourse(ByteSource& source, bool arc4, Course& course) {
  std::array<std::uint8_t, L::kArc4HeaderSize> header{};
  source.Read(header.data(), arc4 ? L::kArc4HeaderSize : L::kHeaderSize);
  if (GetU16(header.data() + L::kHeaderMark) != L::kCourseFileMark) {
    return LoadResult::BadMark;
  }
  if (arc4) {
    course.YearShift = GetF64(header.data() + L::kArc4HeaderYearShift);
    course.Title = GetShortString(header.data() + L::kArc4HeaderTitle);
  } else {
    course.Title = GetShortString(header.data() + L::kHeaderTitle);
  }
  const std::uint16_t count = GetU16(header.data() + L::kHeaderCount);

  course.Items.clear();
  // The count only bounds the loop; entries are appended one by one, and a
  // short file still yields `count` (zero-filled) entries, so reserving all
  // of them up front costs nothing extra.
  course.Items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    course.Items.push_back(DecodeRecord(source));
  }

  if (arc4) {
    auto extra = std::make_unique<CourseEntry>("Luxe", 0.0, 0.0, 0.0);
    std::array<std::uint8_t, L::kTrailerSize> trailer;
    ReadBlock(source, trailer);
    GetPhases(trailer.data() + L::kTrailerPhases, extra->Phases);
    extra->ValueBlock.Assign(
        std::span<const std::uint8_t>(trailer.data() + L::kTrailerValueBlock, L::kValueBlockSize));
    course.ExtraBlock = std::move(extra);
  }
  return LoadResult::Ok;
}

std::vector<std::uint8_t> EncodeCourse(const Course& course, bool arc4) {
  std::vector<std::uint8_t> out;
  const std::size_t headerSize = arc4 ? L::kArc4HeaderSize : L::kHeaderSize;
  out.reserve(headerSize + course.Items.size() * L::kRecordSize + (arc4 ? L::kTrailerSize : 0));

  out.resize(headerSize, 0);
  std::uint8_t* h = out.data();
  PutI32(h + L::kHeaderSizeField, static_cast<std::int32_t>(headerSize));
  PutU16(h + L::kHeaderCount, static_cast<std::uint16_t>(course.Items.size()));
  PutU16(h + L::kHeaderMark, L::kCourseFileMark);
  if (arc4) {
    PutF64(h + L::kArc4HeaderYearShift, course.YearShift);
    PutShortString(h + L::kArc4HeaderTitle, course.Title);
  } else {
    PutShortString(h + L::kHeaderTitle, course.Title);
  }

  for (const auto& item : course.Items) {
    // Read through a pointer to const: the writing operator[] of the slot
    // arrays would grow them.
    const CourseEntry* entry = item.get();
    const std::size_t at = out.size();
    out.resize(at + L::kRecordSize, 0);
    std::uint8_t* p = out.data() + at;
    PutShortString(p + L::kRecName, entry->Name);
    PutF64(p + L::kRecAux1, entry->Aux1);
    PutPhases(p + L::kRecPhases, entry->Phases);
    PutF64(p + L::kRecAux3, entry->Aux3);
    PutF64(p + L::kRecAux2, entry->Aux2);
    PutU16(p + L::kRecZeroWord, L::kRecZeroWordValue);
    PutI32(p + L::kRecSessionCount, entry->SessionCount);
    PutU16(p + L::kRecAuxWord, entry->AuxWord);
    PutSessionDates(p + L::kRecSessionDates, entry->SessionDates);
    PutU16(p + L::kRecFirstFigure, entry->FirstFigure);
    p[L::kRecLastFigure] = entry->LastFigure;
    p[L::kRecOneByte] = L::kRecOneByteValue;
    PutI32(p + L::kRecTextCount, L::kRecTextCountValue);

    if (IsSpiritualBlock(entry->Name)) {
      for (int slot = 0; slot < CourseEntry::TextSlotCount(); ++slot) {
        std::u16string text;
        entry->GetText(slot, text);
        // The length field is 32-bit; a text that does not fit is cut so that
        // length and data still agree.
        const std::size_t units =
            std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max());
        const std::size_t t = out.size();
        out.resize(t + L::kTextLengthSize + units * L::kCodeUnitSize);
        PutI32(out.data() + t, static_cast<std::int32_t>(units));
        std::uint8_t* q = out.data() + t + L::kTextLengthSize;
        for (std::size_t i = 0; i < units; ++i) {
          PutU16(q + i * L::kCodeUnitSize, static_cast<std::uint16_t>(text[i]));
        }
      }
    }
  }

  if (arc4) {
    const std::size_t at = out.size();
    out.resize(at + L::kTrailerSize, 0);
    std::uint8_t* p = out.data() + at;
    PutShortString(p + L::kTrailerName, L::kTrailerNameText);
    // A course whose file failed the mark test has no trailer entry. It has no
    // entries either, so the program never records a session for it; if it is
    // saved all the same the file stays a valid .arc4 file, with zero phases
    // and a zero value block.
    if (course.ExtraBlock) {
      PutPhases(p + L::kTrailerPhases, course.ExtraBlock->Phases);
      const std::span<const std::uint8_t> block = course.ExtraBlock->ValueBlock.Stored();
      if (!block.empty()) {
        std::memcpy(p + L::kTrailerValueBlock, block.data(), block.size());
      }
    }
  }
  return out;
}

}  // namespace varnel::course
