#pragma once
// One therapy course and its organ entries, and the one binary format that
// stores them (.dat4, .tk6 and .arc4 course files).
//
// Titles and entry names are kept as the Windows-1251 bytes of the file; the
// texts of the spiritual-therapy entry as UTF-16.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "course/zero_tail_array.h"
#include "platform/files.h"

namespace varnel::course {

// The entry name that marks the entry carrying texts: "Блок духовной терапии"
// in Windows-1251.
extern const std::string SpiritualBlockName;

// True when `name` (Windows-1251) upper-cased the ANSI way equals
// SpiritualBlockName upper-cased the same way.
bool IsSpiritualBlock(std::string_view name);

struct PhaseSpec {
  std::int32_t Value = 0;                 // phase value: duration and rate derive from it
  std::uint16_t Colour = 0;               // palette index
  std::array<std::uint8_t, 2> Carried{};  // kept unchanged
  bool operator==(const PhaseSpec&) const = default;
};

inline constexpr int kSessionSlots = 70;
inline constexpr int kValueBlockSize = 320;

// Date-times of the sessions taken, 0 for an empty slot; most entries have few.
using SessionDateSlots = ZeroTailArray<double, kSessionSlots>;
// Used only by the .arc4 trailer entry; zero everywhere else.
using ValueBlockBytes = ZeroTailArray<std::uint8_t, kValueBlockSize>;

class CourseEntry {
 public:
  CourseEntry() = default;
  CourseEntry(std::string name, double aux1, double aux2, double aux3);

  // Stores the text in slot TextCount and returns the new TextCount. Never
  // called with all three slots filled.
  int AddText(std::u16string text);
  // Slot i for i below 3 (empty for a slot never filled); false and `out`
  // untouched for i of 3 or more.
  bool GetText(int i, std::u16string& out) const;
  static constexpr int TextSlotCount() { return 3; }

  std::string Name;  // Windows-1251
  double Aux1 = 0, Aux2 = 0, Aux3 = 0;
  std::array<PhaseSpec, 3> Phases{};
  std::int32_t SessionCount = 0;
  std::uint16_t AuxWord = 0;
  SessionDateSlots SessionDates;
  std::uint16_t FirstFigure = 0;
  std::uint8_t LastFigure = 0;
  std::array<std::u16string, 3> Texts;
  std::int32_t TextCount = 0;
  ValueBlockBytes ValueBlock;
};

// Why a course came out empty; the program itself ignores it (a course that
// cannot be read is simply empty), the course tool reports it.
enum class LoadResult { Ok, Missing, Unopenable, BadMark };

class Course {
 public:
  // Reads the file at once (through AutoLoad); usable whether or not it could.
  // `fallbackFolder`: the folder SetSavePath makes for a path without one
  // (none made when empty).
  explicit Course(std::filesystem::path sourcePath, std::filesystem::path fallbackFolder = {});
  Course(const Course&) = delete;
  Course& operator=(const Course&) = delete;

  LoadResult Load();
  // Writes the course to SavePath; silent on failure, as the program expects
  // of a course. Returns whether the file was written and, when not, why (as
  // LastSaveResult does afterwards). `writer` puts the bytes into the file
  // (see ReplaceFileAtomically).
  platform::FileResult Save(const platform::ContentWriter& writer = {});

  void SetAutoLoad(bool value);  // true reads the file at once
  void SetAutoSave(bool value);  // true writes the file at once
  bool AutoLoad() const { return m_autoLoad; }
  bool AutoSave() const { return m_autoSave; }

  // SavePath := path; creates its folder (the fallback folder for a path
  // without one).
  void SetSavePath(const std::filesystem::path& path);

  std::uint16_t EntryCount() const;
  // The entry at position i; nullptr when i is not below the number of
  // entries or above 255.
  CourseEntry* Entry(unsigned i) const;

  // True when the kind of SourcePath selects the .arc4 layout: the extension
  // is exactly ".arc4" (a capitalised spelling selects the short layout).
  bool IsArc4() const;

  std::vector<std::unique_ptr<CourseEntry>> Items;
  std::filesystem::path SavePath;
  std::filesystem::path SourcePath;
  std::string Title;  // Windows-1251
  std::unique_ptr<CourseEntry> ExtraBlock;
  double YearShift = 0;
  // Why the last Load left the course empty (Ok when it read the file).
  LoadResult LastLoadResult = LoadResult::Missing;
  // Whether the last Save wrote the file (also when AutoSave ran it).
  platform::FileResult LastSaveResult;

 private:
  std::filesystem::path m_fallbackFolder;
  bool m_autoSave = false;
  bool m_autoLoad = false;
};

// The layout rule on its own: true for a path whose extension is exactly ".arc4".
bool IsArc4Path(const std::filesystem::path& path);

}  // namespace varnel::course
