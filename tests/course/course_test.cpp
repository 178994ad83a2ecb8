// The course file reader and writer: round trips, the exact bytes written,
// the layout rule, and what the reader makes of damaged or hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "course/course.h"
#include "course/course_codec.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "tests/course/course_fixtures.h"
#include "tests/support/test_system.h"

namespace varnel::tests {

using course::ByteSource;
using course::Course;
using course::CourseEntry;
using course::DecodeCourse;
using course::EncodeCourse;
using course::IsArc4Path;
using course::IsSpiritualBlock;
using course::kSessionSlots;
using course::kValueBlockSize;
using course::LoadResult;
using course::MemoryByteSource;
using course::PhaseSpec;
using course::SpiritualBlockName;
namespace {

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

const double kQuietNanWithPayload = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'DEAD'BEEF});
// Sign and exponent bits are all set and only the lowest fraction bit is, which makes this a
// signalling NaN on common hardware. Arithmetic on it may change its bits, so it survives only if
// it is copied.
const double kNegativeNan = std::bit_cast<double>(std::uint64_t{0xFFF0'0000'0000'0001});

// An entry with every field set to a value of its own, doubles included that
// only a bit-exact copy preserves.
std::unique_ptr<CourseEntry> MakeFullEntry(std::string name, int seed) {
  // The seed shifts most fields, so entries made with different seeds differ and a mix-up between
  // records shows.
  auto e =
      std::make_unique<CourseEntry>(std::move(name), -0.0, kQuietNanWithPayload, 1.0 / 3 + seed);
  for (int p = 0; p < 3; ++p) {
    e->Phases[p].Value = -1000 * (p + 1) - seed;
    e->Phases[p].Colour = static_cast<std::uint16_t>(1279 - p - seed);
    // The two bytes differ from each other and from phase to phase: A0 5F, A1 5E, A2 5D.
    e->Phases[p].Carried = {static_cast<std::uint8_t>(0xA0 + p),
                            static_cast<std::uint8_t>(0x5F - p)};
  }
  e->SessionCount = -7 + seed;
  e->AuxWord = static_cast<std::uint16_t>(0xBEEF + seed);
  for (int i = 0; i < kSessionSlots; ++i) {
    e->SessionDates[i] = 45000.25 + i + seed;
  }
  // Set after the loop, which would otherwise overwrite them. Slot 69 is the last one, right at
  // the edge of the date array.
  e->SessionDates[3] = kNegativeNan;
  e->SessionDates[69] = -0.0;
  e->FirstFigure = static_cast<std::uint16_t>(0x1234 + seed);
  e->LastFigure = static_cast<std::uint8_t>(0xFE - seed);
  return e;
}

// TextCount is not compared here; the round-trip test checks it separately.
void ExpectSameEntry(const CourseEntry& a, const CourseEntry& b, bool withTexts) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(Bits(a.Aux1), Bits(b.Aux1));
  EXPECT_EQ(Bits(a.Aux2), Bits(b.Aux2));
  EXPECT_EQ(Bits(a.Aux3), Bits(b.Aux3));
  EXPECT_EQ(a.Phases, b.Phases);
  EXPECT_EQ(a.SessionCount, b.SessionCount);
  EXPECT_EQ(a.AuxWord, b.AuxWord);
  for (int i = 0; i < kSessionSlots; ++i) {
    EXPECT_EQ(Bits(a.SessionDates[i]), Bits(b.SessionDates[i])) << "slot " << i;
  }
  EXPECT_EQ(a.FirstFigure, b.FirstFigure);
  EXPECT_EQ(a.LastFigure, b.LastFigure);
  if (withTexts) {
    EXPECT_EQ(a.Texts, b.Texts);
  }
}

// A course at `dir/name` (which does not exist yet) filled in memory: a plain
// entry, the spiritual-therapy entry with three texts, and for .arc4 the year
// shift and the trailer entry.
std::unique_ptr<Course> MakeFullCourse(const std::filesystem::path& path) {
  // Constructing a Course tries to load the path. Nothing exists there yet, so the course starts
  // out empty.
  auto course = std::make_unique<Course>(path);
  course->Title = "\xCA\xF3\xF0\xF1 1";  // "Курс 1"
  // Set for every kind, although only the .arc4 layout stores it. The round-trip test expects 0.0
  // back from the others.
  course->YearShift = -12.5;
  course->Items.push_back(MakeFullEntry("\xCF\xE5\xF7\xE5\xED\xFC", 0));  // "Печень"
  auto spiritual = MakeFullEntry(SpiritualBlockName, 1);
  spiritual->AddText(u"\u041F\u0435\u0440\u0432\u044B\u0439 text");
  spiritual->AddText(u"");
  // U+1F600 takes two UTF-16 code units, so a length counted in characters would come out one
  // short.
  spiritual->AddText(u"\U0001F600 surrogates and \uFFFF");
  course->Items.push_back(std::move(spiritual));
  // Follows the entry with texts, so a wrong text length would shift this record and show up in
  // its fields.
  course->Items.push_back(MakeFullEntry("", 2));
  if (IsArc4Path(path)) {
    course->ExtraBlock = std::make_unique<CourseEntry>("Luxe", 0, 0, 0);
    // Covers the extremes of the fields: the lowest 32-bit value and the highest 16-bit colour.
    course->ExtraBlock->Phases = {
        PhaseSpec{300, 640, {1, 2}}, PhaseSpec{-5, 0, {0xFF, 0}},
        PhaseSpec{std::numeric_limits<std::int32_t>::min(), 65535, {7, 9}}};
    for (int i = 0; i < kValueBlockSize; ++i) {
      // Neighbouring bytes differ by 7 modulo 256, so a block that is shifted by a byte does not
      // compare equal.
      course->ExtraBlock->ValueBlock[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
  }
  return course;
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, EveryFieldReadsBackBitExact) {
  TempDir dir;
  const auto path = dir / (std::string("course") + GetParam());
  auto written = MakeFullCourse(path);
  // The path given to the constructor is only read from. Save needs a path of its own.
  written->SetSavePath(path);
  ASSERT_TRUE(written->Save());

  Course read(path);
  // Stops here on a failed load, because the checks below index into the entries.
  ASSERT_EQ(read.LastLoadResult, LoadResult::Ok);
  EXPECT_EQ(read.Title, written->Title);
  const bool arc4 = IsArc4Path(path);
  // The short layout has no place for the year shift, so it must stay at its initial 0.0.
  EXPECT_EQ(Bits(read.YearShift), arc4 ? Bits(written->YearShift) : Bits(0.0));
  ASSERT_EQ(read.Items.size(), written->Items.size());
  for (std::size_t i = 0; i < read.Items.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameEntry(*read.Items[i], *written->Items[i], /*withTexts=*/true);
  }
  // The writer puts 3 into the count field of each record, whatever its name. TextCount therefore
  // tells whether texts were really read: 3 for the spiritual entry, 0 for a plain one.
  EXPECT_EQ(read.Items[1]->TextCount, 3);
  EXPECT_EQ(read.Items[0]->TextCount, 0);
  if (arc4) {
    ASSERT_NE(read.ExtraBlock, nullptr);
    // The file holds this name as LUXE, in upper case, yet the entry reads back as Luxe.
    EXPECT_EQ(read.ExtraBlock->Name, "Luxe");
    EXPECT_EQ(read.ExtraBlock->Phases, written->ExtraBlock->Phases);
    EXPECT_EQ(read.ExtraBlock->ValueBlock, written->ExtraBlock->ValueBlock);
  } else {
    EXPECT_EQ(read.ExtraBlock, nullptr);
  }

  // Writing what was read gives the same bytes again.
  EXPECT_EQ(EncodeCourse(read, arc4), ReadAll(path));
}

// Skips the leading dot, because test names may hold only letters, digits and underscores.
std::string KindName(const ::testing::TestParamInfo<const char*>& param) {
  return std::string(param.param + 1);
}
INSTANTIATE_TEST_SUITE_P(AllKinds, RoundTrip, ::testing::Values(".dat4", ".tk6", ".arc4"),
                         KindName);

TEST(CourseWriter, FileSizesFollowTheLayoutOfTheSourceKind) {
  struct Case {
    const char* name;
    std::int32_t headerSize;
    std::size_t fileSize;
  };
  const Case cases[] = {
      {"a.dat4", 109, 1559}, {"a.tk6", 109, 1559},
      {"a.arc4", 117, 2612}, {"a.ARC4", 109, 1559},  // the rule is byte for byte
      {"a.Arc4", 109, 1559}, {"noext", 109, 1559},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each: where names are compared ignoring case (Windows),
    // a.ARC4 would be a.arc4 again.
    TempDir dir;
    Course course(dir / c.name);
    course.Items.push_back(std::make_unique<CourseEntry>("One", 0, 0, 0));
    course.Items.push_back(std::make_unique<CourseEntry>("Two", 0, 0, 0));
    course.SetSavePath(dir / c.name);
    ASSERT_TRUE(course.Save());
    const Bytes bytes = ReadAll(dir / c.name);
    EXPECT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(GetI32(bytes, 0), c.headerSize);
    EXPECT_EQ(GetU16(bytes, 4), 2);
    EXPECT_EQ(GetU16(bytes, 6), 555);
  }
}

TEST(CourseWriter, LayoutFollowsSourcePathNotSavePath) {
  TempDir dir;
  Course course(dir / "a.dat4");
  course.SetSavePath(dir / "b.arc4");
  ASSERT_TRUE(course.Save());
  // A lone 109-byte header: the .dat4 source decides. The long layout would give 117 + 1045 bytes
  // here.
  EXPECT_EQ(ReadAll(dir / "b.arc4").size(), 109u);
}

TEST(CourseWriter, SpiritualTextsFollowTheRecord) {
  TempDir dir;
  Course course(dir / "a.dat4");
  auto e = std::make_unique<CourseEntry>(SpiritualBlockName, 0, 0, 0);
  e->AddText(u"\u0416z");
  e->AddText(u"");
  e->AddText(u"");
  course.Items.push_back(std::move(e));
  const Bytes bytes = EncodeCourse(course, false);
  // Each text is a four-byte length in code units followed by two bytes per unit: 4 + 4 for the
  // first, then 4 for each of the two empty ones.
  ASSERT_EQ(bytes.size(), 109u + 725 + 16);
  const Bytes tail(bytes.end() - 16, bytes.end());
  EXPECT_EQ(tail, (Bytes{2, 0, 0, 0, 0x16, 0x04, 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Slots never filled are written as empty texts too.
  course.Items[0] = std::make_unique<CourseEntry>(SpiritualBlockName, 0, 0, 0);
  const Bytes none = EncodeCourse(course, false);
  // Three zero lengths of four bytes each.
  EXPECT_EQ(Bytes(none.begin() + 109 + 725, none.end()), Bytes(12, 0));
}

TEST(CourseWriter, SpiritualNameIsMatchedWithoutRegardToCase) {
  struct Case {
    std::string name;
    bool spiritual;
  };
  // Only the first letters of the first two words become capitals. In Windows-1251 these letters
  // lie above 0x7F, so case folding limited to ASCII would not match them.
  std::string mixed = kSpiritualLower;
  mixed[0] = '\xC1';  // Б
  mixed[5] = '\xC4';  // Д
  const Case cases[] = {
      {SpiritualBlockName, true},
      {kSpiritualLower, true},
      {platform::AnsiUpperCase(SpiritualBlockName), true},
      {mixed, true},
      {SpiritualBlockName + " ", false},
      {SpiritualBlockName.substr(1), false},
      {"Luxe", false},
  };
  EXPECT_EQ(platform::Cp1251ToUtf8(SpiritualBlockName), "Блок духовной терапии");
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Cp1251ToUtf8(c.name));
    EXPECT_EQ(IsSpiritualBlock(c.name), c.spiritual);
    Course course("");
    auto e = std::make_unique<CourseEntry>(c.name, 0, 0, 0);
    e->AddText(u"ab");
    course.Items.push_back(std::move(e));
    const Bytes bytes = EncodeCourse(course, false);
    // The text "ab" takes 4 + 4 bytes and the two unused slots 4 each. Under any other name the
    // text is not written at all.
    EXPECT_EQ(bytes.size(), 109u + 725 + (c.spiritual ? 4 + 4 + 4 + 4 : 0));

    MemoryByteSource source(bytes);
    Course read("");
    ASSERT_EQ(DecodeCourse(source, false, read), LoadResult::Ok);
    EXPECT_EQ(read.Items.at(0)->TextCount, c.spiritual ? 3 : 0);
  }
}

TEST(CourseWriter, FixedBytesAreWrittenWhateverTheFileHeld) {
  TempDir dir;
  ByteBuilder b;
  b.Arc4Header(2, "T", 3.0);
  // Load must still succeed with this value, and the writer puts 117 back in its place.
  b.I32(0, 4242);  // header size field: not read
  // The announced count of 9 has no effect on an entry that is not the spiritual one; no texts
  // follow the record and it is written back as 3.
  const std::size_t r0 = b.Record("Plain", 2, /*textCount=*/9);
  b.U16(r0 + 714, 0xFFFF);
  b.U8(r0 + 720, 0x77);
  b.bytes[r0 + 570 + 1 + 5] = 'x';  // stray byte after the name
  b.Record(SpiritualBlockName, 1, /*textCount=*/1);
  b.AppendText(u"only");
  // A trailer filled with values the reader does not keep: a different name and bytes outside the
  // phases and the value block. They must not reappear in the output.
  const std::size_t t = b.Zeros(1045);
  b.Short(t + 570, "junk");
  b.U8(t + 0, 0x55);
  b.U8(t + 700, 0x66);
  WriteAll(dir / "c.arc4", b.bytes);

  Course course(dir / "c.arc4");
  ASSERT_EQ(course.LastLoadResult, LoadResult::Ok);
  const Bytes out = EncodeCourse(course, true);
  // Header, two records, the text "only" as 4 + 8 bytes, two empty texts of 4 bytes each, and the
  // trailer.
  ASSERT_EQ(out.size(), 117u + 725 + 725 + (4 + 8) + 4 + 4 + 1045);
  EXPECT_EQ(GetI32(out, 0), 117);
  for (std::size_t rec : {std::size_t{117}, std::size_t{117 + 725}}) {
    EXPECT_EQ(GetU16(out, rec + 714), 0);
    EXPECT_EQ(out[rec + 720], 1);
    EXPECT_EQ(GetI32(out, rec + 721), 3);
  }
  // The name field holds a length byte and then the five letters of "Plain", so this is the first
  // byte after the name. It was 'x' in the source and must be cleared.
  EXPECT_EQ(out[117 + 570 + 1 + 5], 0);
  // The spiritual entry had one text; the other two slots go out empty.
  const std::size_t texts = 117 + 2 * 725;
  EXPECT_EQ(GetI32(out, texts), 4);
  // The first text takes 4 + 8 = 12 bytes, so the two empty lengths follow at 12 and 16 and the
  // trailer starts at 20.
  EXPECT_EQ(GetI32(out, texts + 12), 0);
  EXPECT_EQ(GetI32(out, texts + 16), 0);
  const std::size_t trailer = texts + 20;
  EXPECT_EQ(out[trailer + 0], 0);
  EXPECT_EQ(out[trailer + 700], 0);
  EXPECT_EQ(Bytes(out.begin() + trailer + 570, out.begin() + trailer + 575),
            (Bytes{4, 'L', 'U', 'X', 'E'}));
}

TEST(CourseWriter, LongTitleAndNameAreCutTo100Characters) {
  const std::string longText(150, 'Q');
  for (bool arc4 : {false, true}) {
    SCOPED_TRACE(arc4);
    Course course("");
    course.Title = longText;
    course.Items.push_back(std::make_unique<CourseEntry>(longText, 0, 0, 0));
    const Bytes bytes = EncodeCourse(course, arc4);
    // The long header has the eight-byte year shift in front of the title, which moves the title
    // from 8 to 16.
    const std::size_t title = arc4 ? 16 : 8;
    const std::size_t name = (arc4 ? 117 : 109) + 570;
    for (std::size_t at : {title, name}) {
      EXPECT_EQ(bytes[at], 100);
      // The length byte and the stored characters must agree. With 101 bytes per field, the title
      // ends exactly where the header does.
      EXPECT_EQ(std::count(bytes.begin() + at + 1, bytes.begin() + at + 101, 'Q'), 100);
    }
    MemoryByteSource source(bytes);
    Course read("");
    ASSERT_EQ(DecodeCourse(source, arc4, read), LoadResult::Ok);
    EXPECT_EQ(read.Title, longText.substr(0, 100));
    EXPECT_EQ(read.Items.at(0)->Name, longText.substr(0, 100));
  }
}

TEST(CourseWriter, Arc4CourseWithoutTrailerEntryStaysValid) {
  Course course("");
  const Bytes bytes = EncodeCourse(course, true);
  ASSERT_EQ(bytes.size(), 117u + 1045);
  // The trailer's name field ends at 570 + 101 = 671. All 374 bytes after it must be zero when
  // there is no entry to take them from.
  EXPECT_EQ(std::count(bytes.begin() + 117 + 671, bytes.end(), 0), 24 + 30 + 320);
  MemoryByteSource source(bytes);
  Course read("");
  ASSERT_EQ(DecodeCourse(source, true, read), LoadResult::Ok);
  ASSERT_NE(read.ExtraBlock, nullptr);
  EXPECT_EQ(read.ExtraBlock->Phases, (std::array<PhaseSpec, 3>{}));
}

TEST(CourseLayout, Arc4IsChosenByTheExactExtension) {
  struct Case {
    const char* path;
    bool arc4;
  };
  // The name "/x/.arc4" counts as .arc4, although std::filesystem's extension() returns nothing
  // for it. A folder called x.arc4 does not count.
  const Case cases[] = {
      {"/x/a.arc4", true},  {"a.arc4", true},     {"/x/.arc4", true},    {"/x/a.ARC4", false},
      {"/x/a.arC4", false}, {"/x/a.dat4", false}, {"/x/a.tk6", false},   {"/x/a.arc4.bak", false},
      {"/x.arc4/a", false}, {"/x/a.arc", false},  {"/x/a.arc44", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsArc4Path(c.path), c.arc4) << c.path;
  }
}

TEST(CourseReader, CapitalisedArc4IsReadWithTheShortLayout) {
  TempDir dir;
  ByteBuilder b;
  b.Header(1, "Short");
  b.Record("E", 4);
  WriteAll(dir / "c.ARC4", b.bytes);
  Course course(dir / "c.ARC4");
  ASSERT_EQ(course.LastLoadResult, LoadResult::Ok);
  EXPECT_EQ(course.Title, "Short");
  EXPECT_EQ(course.ExtraBlock, nullptr);
  ASSERT_EQ(course.EntryCount(), 1);
  EXPECT_EQ(course.Entry(0)->SessionCount, 4);
}

TEST(CourseReader, CountZeroGivesNoEntries) {
  for (bool arc4 : {false, true}) {
    ByteBuilder b;
    if (arc4) {
      b.Arc4Header(0, "Empty", 1.0);
      b.Zeros(1045);
    } else {
      b.Header(0, "Empty");
    }
    MemoryByteSource source(b.bytes);
    Course course("");
    EXPECT_EQ(DecodeCourse(source, arc4, course), LoadResult::Ok);
    EXPECT_EQ(course.Title, "Empty");
    EXPECT_EQ(course.EntryCount(), 0);
    // Asking for an entry that does not exist gives null and does not throw.
    EXPECT_EQ(course.Entry(0), nullptr);
  }
}

TEST(CourseReader, WrongMarkLeavesTheCourseAsConstructed) {
  TempDir dir;
  // 0x2B02 is the correct mark 555 (0x022B) with its two bytes swapped, so a reader using the
  // wrong byte order would accept it.
  for (std::uint16_t mark :
       {std::uint16_t{554}, std::uint16_t{556}, std::uint16_t{0}, std::uint16_t{0x2B02}}) {
    for (const char* name : {"m.dat4", "m.arc4"}) {
      SCOPED_TRACE(::testing::Message() << mark << " " << name);
      ByteBuilder b;
      if (IsArc4Path(name)) {
        b.Arc4Header(1, "Title", 5.0, mark);
      } else {
        b.Header(1, "Title", mark);
      }
      b.Record("E", 3);
      // Makes the .arc4 variant long enough for a full trailer, so only the mark can be the reason
      // for refusing it.
      b.Zeros(1045);
      WriteAll(dir / name, b.bytes);
      Course course(dir / name);
      EXPECT_EQ(course.LastLoadResult, LoadResult::BadMark);
      EXPECT_TRUE(course.Title.empty());
      EXPECT_TRUE(course.Items.empty());
      // The header held 5.0, so the mark must be checked before any field reaches the course.
      EXPECT_EQ(course.YearShift, 0.0);
      EXPECT_EQ(course.ExtraBlock, nullptr);
    }
  }
}

TEST(CourseReader, MissingAndLockedFiles) {
  TempDir dir;
  Course missing(dir / "none.dat4");
  EXPECT_EQ(missing.LastLoadResult, LoadResult::Missing);

  // A folder is not a course file.
  std::filesystem::create_directory(dir / "folder.dat4");
  Course folder(dir / "folder.dat4");
  EXPECT_EQ(folder.LastLoadResult, LoadResult::Missing);

  ByteBuilder b;
  b.Header(1, "Locked");
  b.Record("E", 3);
  WriteAll(dir / "l.dat4", b.bytes);
  HeldLock lock = HoldLockOn(dir / "l.dat4");
  ASSERT_TRUE(lock.Held());
  Course locked(dir / "l.dat4");
  EXPECT_EQ(locked.LastLoadResult, LoadResult::Unopenable);
  EXPECT_TRUE(locked.Items.empty());
  lock.Release();

  // Reading again once the lock is gone replaces, not adds to, the entries.
  locked.SetAutoLoad(true);
  EXPECT_EQ(locked.LastLoadResult, LoadResult::Ok);
  EXPECT_TRUE(locked.AutoLoad());
  locked.Load();
  EXPECT_EQ(locked.EntryCount(), 1);
  EXPECT_EQ(locked.Title, "Locked");
}

TEST(CourseReader, EntryHandsOutTheFirst256Positions) {
  ByteBuilder b;
  b.Header(300, "Many");
  for (int i = 0; i < 300; ++i) {
    // The session count repeats the position, so the loop below can tell which entry it was
    // handed.
    b.Record("E" + std::to_string(i), i);
  }
  MemoryByteSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  EXPECT_EQ(course.EntryCount(), 300);
  for (unsigned i = 0; i < 300; ++i) {
    const CourseEntry* e = course.Entry(i);
    if (i <= 255) {
      ASSERT_NE(e, nullptr) << i;
      EXPECT_EQ(e->SessionCount, static_cast<std::int32_t>(i));
    } else {
      // An index cut down to one byte would turn 256 into 0 and hand out the first entry again.
      EXPECT_EQ(e, nullptr) << i;
    }
  }
  EXPECT_EQ(course.Entry(std::numeric_limits<unsigned>::max()), nullptr);
  // The limit applies to Entry only: all 300 records are kept and written back.
  EXPECT_EQ(EncodeCourse(course, false), b.bytes);
}

// Counts what the reader asks of its source, to show that no length taken from
// the file makes it ask for more than the file holds.
class WatchedSource final : public ByteSource {
 public:
  explicit WatchedSource(const Bytes& bytes) : m_inner(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    m_largestAsk = std::max(m_largestAsk, size);
    ++m_reads;
    return m_inner.Read(buffer, size);
  }
  // Passed through unchanged, so the reader sees the true number of bytes left and can limit its
  // requests by it.
  std::uint64_t Remaining() const override { return m_inner.Remaining(); }
  std::size_t m_largestAsk = 0;
  std::size_t m_reads = 0;

 private:
  MemoryByteSource m_inner;
};

TEST(CourseReader, LengthByteAbove100ReadsTheWholeField) {
  ByteBuilder b;
  b.Header(1, std::string(100, 'T'));
  // The title's length byte claims 200, but the field has room for 100. The reader must stop at
  // 100.
  b.U8(8, 200);
  const std::size_t r = b.Record(std::string(100, 'N'), 1);
  b.U8(r + 570, 255);
  // A name read beyond its 100 characters would take in this byte. It must come out as the low
  // byte of the phase value instead.
  b.U8(r + 671, 9);  // first byte after the name field: phase 1's value
  MemoryByteSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  EXPECT_EQ(course.Title, std::string(100, 'T'));
  EXPECT_EQ(course.Items.at(0)->Name, std::string(100, 'N'));
  EXPECT_EQ(course.Items.at(0)->Phases[0].Value, 9);
}

TEST(CourseReader, HostileTextLengthDoesNotAllocateAndEndsTheRead) {
  ByteBuilder b;
  b.Header(2, "H");
  b.Record(SpiritualBlockName, 1, /*textCount=*/3);
  // Announces over two billion code units where only three follow.
  b.AppendI32(0x7FFFFFFF);
  b.AppendUtf16(u"xyz");
  WatchedSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  EXPECT_LE(source.m_largestAsk, b.bytes.size());
  ASSERT_EQ(course.Items.size(), 2u);
  const CourseEntry& e = *course.Items[0];
  // The text is cut to the three units present and still counts as one. The two further texts
  // announced are not added, because the file has ended.
  EXPECT_EQ(e.TextCount, 1);
  EXPECT_EQ(e.Texts[0], u"xyz");
  // The second record lies wholly past the end: present, and zero.
  EXPECT_TRUE(course.Items[1]->Name.empty());
  EXPECT_EQ(course.Items[1]->SessionCount, 0);
}

TEST(CourseReader, HugeTextCountOnAShortFileStopsAtItsEnd) {
  ByteBuilder b;
  b.Header(1, "H");
  b.Record(SpiritualBlockName, 1, /*textCount=*/0x7FFFFFFF);
  b.AppendText(u"a");
  WatchedSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  EXPECT_EQ(course.Items.at(0)->TextCount, 1);
  // A loop running to the announced count would make billions of reads that return nothing. The
  // small limit shows that it ends with the file.
  EXPECT_LT(source.m_reads, 100u);
}

TEST(CourseReader, TextLengthsAndCountsOutsideTheUsualRange) {
  struct Case {
    const char* what;
    std::int32_t announced;
    std::vector<std::int32_t> lengths;  // each followed by that many code units when > 0
    std::int32_t textCount;
  };
  // A length of zero or below takes up only its own four bytes, and an announced count of zero or
  // below means no texts follow.
  const Case cases[] = {
      {"no texts announced", 0, {}, 0},
      {"negative count", -3, {}, 0},
      {"negative length is an empty text", 2, {-5, 1}, 2},
      {"zero lengths", 3, {0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuilder b;
    b.Header(2, "T");
    b.Record(SpiritualBlockName, 1, c.announced);
    for (std::int32_t len : c.lengths) {
      b.AppendI32(len);
      for (std::int32_t i = 0; i < len; ++i) b.AppendUtf16(u"q");
    }
    b.Record("After", 42);
    MemoryByteSource source(b.bytes);
    Course course("");
    ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
    EXPECT_EQ(course.Items.at(0)->TextCount, c.textCount);
    // The next record is found only if exactly the right number of bytes was consumed before it.
    EXPECT_EQ(course.Items.at(1)->Name, "After");
    EXPECT_EQ(course.Items.at(1)->SessionCount, 42);
  }
}

TEST(CourseReader, TextsPastTheThirdAreReadPastAndDropped) {
  ByteBuilder b;
  b.Header(2, "T");
  b.Record(kSpiritualLower, 1, /*textCount=*/5);
  // Only three texts can be kept, but the last two still have to be consumed, or the record after
  // them would be read from the middle of a text.
  for (const char16_t* t : {u"a", u"bb", u"ccc", u"dddd", u"eeeee"}) {
    b.AppendText(t);
  }
  b.Record("Next", 7);
  MemoryByteSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  ASSERT_EQ(course.Items.size(), 2u);
  const CourseEntry& e = *course.Items[0];
  EXPECT_EQ(e.TextCount, 3);
  EXPECT_EQ(e.Texts, (std::array<std::u16string, 3>{u"a", u"bb", u"ccc"}));
  EXPECT_EQ(course.Items[1]->Name, "Next");
  EXPECT_EQ(course.Items[1]->SessionCount, 7);
  // The record's count field says 3, yet no texts are read because the name is not the spiritual
  // one.
  EXPECT_EQ(course.Items[1]->TextCount, 0);
}

TEST(CourseReader, TruncatedFileReadsMissingBytesAsZero) {
  TempDir dir;
  const auto path = dir / "t.arc4";
  auto full = MakeFullCourse(path);
  const Bytes bytes = EncodeCourse(*full, true);

  struct Case {
    const char* what;
    std::size_t keep;
    bool prefixKept;  // false where a cut text comes back with a shorter length
  };
  // Offsets are counted from the 117-byte header. The spiritual entry is the second record, so its
  // texts start at 117 + 2 * 725, and 9 more bytes cover the length and five bytes of the first
  // text.
  const Case cases[] = {
      {"inside the first record", 117 + 600, true},
      {"inside the spiritual texts", 117 + 2 * 725 + 9, false},
      {"inside the trailer", bytes.size() - 100, true},
      {"before the trailer", bytes.size() - 1045, true},
      {"nothing after the header", 117, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
    WatchedSource source(cut);
    Course course("");
    ASSERT_EQ(DecodeCourse(source, true, course), LoadResult::Ok);
    ASSERT_EQ(course.Items.size(), 3u);  // as many as the header says
    ASSERT_NE(course.ExtraBlock, nullptr);
    // No single request may exceed the trailer, the largest fixed block of the layout.
    EXPECT_LE(source.m_largestAsk, 1045u);
    // Re-encoding pads exactly what was missing with zeros, so every byte that
    // was there reads back unchanged.
    const Bytes again = EncodeCourse(course, true);
    if (c.prefixKept) {
      // Does not hold for a cut inside a text, whose length field is written back as the shorter
      // length.
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), again.begin())) << "prefix differs";
    }
  }

  // Cut inside record 0: the fields before the cut survive, the rest is zero.
  const Bytes cut(bytes.begin(), bytes.begin() + 117 + 600);
  MemoryByteSource source(cut);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, true, course), LoadResult::Ok);
  const CourseEntry& first = *course.Items[0];
  EXPECT_EQ(Bits(first.Aux1), Bits(-0.0));
  for (int i = 0; i < kSessionSlots; ++i) {
    // The dates end at byte 570 of the record, before the cut at 600.
    EXPECT_EQ(Bits(first.SessionDates[i]), Bits(full->Items[0]->SessionDates[i]));
  }
  // The name field is cut, but its few letters right after byte 570 are all there.
  EXPECT_EQ(first.Name, full->Items[0]->Name);
  // Phases start at byte 671 and the session count sits at 716, both past the cut.
  EXPECT_EQ(first.Phases, (std::array<PhaseSpec, 3>{}));
  EXPECT_EQ(first.SessionCount, 0);
  EXPECT_EQ(course.Items[1]->Name, "");
  EXPECT_EQ(course.ExtraBlock->ValueBlock, (std::array<std::uint8_t, kValueBlockSize>{}));

  // Cut five bytes into the first text: what is there is kept (the odd byte as
  // a unit with a zero high half), and the read ends.
  const Bytes inText(bytes.begin(), bytes.begin() + 117 + 2 * 725 + 9);
  MemoryByteSource textSource(inText);
  Course cutText("");
  ASSERT_EQ(DecodeCourse(textSource, true, cutText), LoadResult::Ok);
  EXPECT_EQ(cutText.Items[1]->TextCount, 1);
  // The third letter, U+0440, is stored as 40 04. Only the 40 is left, so it reads as U+0040.
  EXPECT_EQ(cutText.Items[1]->Texts[0], u"\u041F\u0435\u0040");
  EXPECT_EQ(cutText.Items[2]->SessionCount, 0);

  // A file shorter than the mark is no course.
  const Bytes tiny(bytes.begin(), bytes.begin() + 5);
  // The mark occupies bytes 6 and 7, so five bytes do not reach it.
  MemoryByteSource tinySource(tiny);
  Course none("");
  EXPECT_EQ(DecodeCourse(tinySource, true, none), LoadResult::BadMark);
}

TEST(CourseReader, OddByteAtTheEndOfATextReadsAsAUnitWithAZeroHalf) {
  ByteBuilder b;
  b.Header(1, "T");
  b.Record(SpiritualBlockName, 1, 1);
  // Announces four units, but only three bytes follow: a whole 'a' and the low half of 'b'.
  b.AppendI32(4);
  b.bytes.insert(b.bytes.end(), {'a', 0, 'b'});
  MemoryByteSource source(b.bytes);
  Course course("");
  ASSERT_EQ(DecodeCourse(source, false, course), LoadResult::Ok);
  EXPECT_EQ(course.Items.at(0)->Texts[0], u"ab");
}

TEST(CourseSave, EmptySavePathWritesNothing) {
  TempDir dir;
  Course course(dir / "a.dat4");
  // The path the course was constructed with is not used as a substitute.
  EXPECT_FALSE(course.Save());
  course.SetAutoSave(true);
  // The setting is kept even though there is nowhere to save to, and the folder stays empty.
  EXPECT_TRUE(course.AutoSave());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CourseSave, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const auto path = dir / "a.arc4";
  auto course = MakeFullCourse(path);
  course->SetSavePath(path);
  ASSERT_TRUE(course->Save());
  const Bytes before = ReadAll(path);

  // The new content must differ from the old, or a write that reached the file could go unnoticed.
  course->Items.push_back(std::make_unique<CourseEntry>("Added", 1, 2, 3));
  course->Title = "Changed";
  // The added record makes the new content longer than the old file, so even the last value stops
  // before the end.
  const std::size_t failAfter[] = {0, 1, 117, 2000, before.size()};
  for (std::size_t after : failAfter) {
    SCOPED_TRACE(after);
    // Writes that far, then fails as a full disk would.
    const platform::ContentWriter failing = [after](std::span<const std::uint8_t> data,
                                                    const platform::FileWrite& write) {
      write(data.first(std::min(after, data.size())));
      // Returning false is how a content writer reports failure, even though some bytes have
      // already been handed over.
      return false;
    };
    EXPECT_FALSE(course->Save(failing));
    // Holds only if the new bytes do not go into the existing file before the writer has
    // succeeded.
    EXPECT_EQ(ReadAll(path), before);
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
  }
  // The same course saves normally afterwards, so a failed attempt leaves it usable.
  EXPECT_TRUE(course->Save());
  EXPECT_EQ(ReadAll(path), EncodeCourse(*course, true));
}

TEST(CourseSave, SetSavePathCreatesTheMissingFolders) {
  TempDir dir;
  const auto fallback = dir / "out" / "01022024";
  Course course(dir / "in" / "a.dat4", fallback);
  const auto target = dir / "deep" / "er" / "a.dat4";
  course.SetSavePath(target);
  EXPECT_EQ(course.SavePath, target);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "deep" / "er"));
  EXPECT_FALSE(std::filesystem::exists(target));  // the file itself is not touched
  // The fallback folder is created only once it is needed.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));

  // A bare file name falls back to the folder given at construction.
  course.SetSavePath("bare.dat4");
  // The path is stored as given and is not joined to the fallback folder.
  EXPECT_EQ(course.SavePath, std::filesystem::path("bare.dat4"));
  EXPECT_TRUE(std::filesystem::is_directory(fallback));
}

TEST(OrganEntry, TextSlots) {
  CourseEntry e("N", 1.5, 2.5, 3.5);
  EXPECT_EQ(e.Aux1, 1.5);
  EXPECT_EQ(e.Aux2, 2.5);
  EXPECT_EQ(e.Aux3, 3.5);
  EXPECT_EQ(e.SessionCount, 0);
  EXPECT_EQ(CourseEntry::TextSlotCount(), 3);
  // AddText returns the number of texts after the addition, so the new text sits at that number
  // minus one.
  EXPECT_EQ(e.AddText(u"one"), 1);
  EXPECT_EQ(e.AddText(u"two"), 2);
  std::u16string out = u"keep";
  EXPECT_TRUE(e.GetText(1, out));
  EXPECT_EQ(out, u"two");
  // Slot 2 was never filled, but it is a valid slot: the call succeeds and replaces "keep" with an
  // empty text.
  EXPECT_TRUE(e.GetText(2, out));
  EXPECT_EQ(out, u"");
  out = u"keep";
  // Outside slots 0 to 2 the call fails and leaves the output string as it was.
  EXPECT_FALSE(e.GetText(3, out));
  EXPECT_FALSE(e.GetText(-1, out));
  EXPECT_EQ(out, u"keep");
}

}  // namespace
}  // namespace varnel::tests