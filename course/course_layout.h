#pragma once
// The byte layout of a course file: every offset the reader and the writer use,
// in one table. All integers and floats are little-endian; there is no padding,
// so many fields stand at odd offsets.

#include <cstddef>
#include <cstdint>

namespace varnel::course::course_layout {

inline constexpr std::uint16_t kCourseFileMark = 555;

// A short string: one length byte, then up to kShortStringMax characters, then
// zero bytes to the end of the field.
inline constexpr std::size_t kShortStringMax = 100;
inline constexpr std::size_t kShortStringField = 1 + kShortStringMax;

// Header of .dat4 and .tk6 files.
inline constexpr std::size_t kHeaderSize = 109;
inline constexpr std::size_t kHeaderSizeField = 0;  // int32, written, never read
inline constexpr std::size_t kHeaderCount = 4;      // uint16 number of records
inline constexpr std::size_t kHeaderMark = 6;       // uint16 kCourseFileMark
inline constexpr std::size_t kHeaderTitle = 8;      // short string

// Header of .arc4 files: the same first eight bytes, then the year shift.
inline constexpr std::size_t kArc4HeaderSize = 117;
inline constexpr std::size_t kArc4HeaderYearShift = 8;  // double
inline constexpr std::size_t kArc4HeaderTitle = 16;     // short string

static_assert(kHeaderTitle + kShortStringField == kHeaderSize);
static_assert(kArc4HeaderTitle + kShortStringField == kArc4HeaderSize);

// One PhaseSpec: int32 value, uint16 colour, two carried bytes.
inline constexpr std::size_t kPhaseSize = 8;
inline constexpr std::size_t kPhaseValue = 0;
inline constexpr std::size_t kPhaseColour = 4;
inline constexpr std::size_t kPhaseCarried = 6;
inline constexpr std::size_t kPhaseCount = 3;

// Organ record.
inline constexpr std::size_t kRecordSize = 725;
inline constexpr std::size_t kRecAux1 = 0;            // double
inline constexpr std::size_t kRecAuxWord = 8;         // uint16
inline constexpr std::size_t kRecSessionDates = 10;   // 70 doubles
inline constexpr std::size_t kRecName = 570;          // short string
inline constexpr std::size_t kRecPhases = 671;        // 3 PhaseSpec
inline constexpr std::size_t kRecFirstFigure = 695;   // uint16
inline constexpr std::size_t kRecLastFigure = 697;    // uint8
inline constexpr std::size_t kRecAux3 = 698;          // double
inline constexpr std::size_t kRecAux2 = 706;          // double
inline constexpr std::size_t kRecZeroWord = 714;      // uint16, written as 0
inline constexpr std::size_t kRecSessionCount = 716;  // int32
inline constexpr std::size_t kRecOneByte = 720;       // uint8, written as 1
inline constexpr std::size_t kRecTextCount = 721;     // int32, written as 3

inline constexpr std::uint16_t kRecZeroWordValue = 0;
inline constexpr std::uint8_t kRecOneByteValue = 1;
inline constexpr std::int32_t kRecTextCountValue = 3;

inline constexpr std::size_t kSessionDateCount = 70;

static_assert(kRecSessionDates + kSessionDateCount * 8 == kRecName);
static_assert(kRecName + kShortStringField == kRecPhases);
static_assert(kRecPhases + kPhaseCount * kPhaseSize == kRecFirstFigure);
static_assert(kRecLastFigure + 1 == kRecAux3);
static_assert(kRecTextCount + 4 == kRecordSize);

// Text data after a spiritual-therapy record: per text an int32 length in
// UTF-16 code units, then the code units.
inline constexpr std::size_t kTextLengthSize = 4;
inline constexpr std::size_t kCodeUnitSize = 2;

// Trailer of .arc4 files: a record of which only the name, the phases and what
// follows the record are used.
inline constexpr std::size_t kTrailerSize = 1045;
inline constexpr std::size_t kTrailerName = kRecName;      // short string "LUXE"
inline constexpr std::size_t kTrailerPhases = kRecPhases;  // 3 PhaseSpec
inline constexpr std::size_t kTrailerValueBlock = kRecordSize;
inline constexpr std::size_t kValueBlockSize = 320;
inline constexpr char kTrailerNameText[] = "LUXE";

static_assert(kTrailerValueBlock + kValueBlockSize == kTrailerSize);

}  // namespace varnel::course::course_layout
