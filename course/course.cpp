#include "course/course.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "course/course_codec.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text_codec.h"

namespace varnel::course {

const std::string SpiritualBlockName =
    "\xC1\xEB\xEE\xEA \xE4\xF3\xF5\xEE\xE2\xED\xEE\xE9 \xF2\xE5\xF0\xE0\xEF\xE8\xE8";

bool IsSpiritualBlock(std::string_view name) {
  static const std::string upperName = platform::AnsiUpperCase(SpiritualBlockName);
  // Upper-casing maps byte to byte, so a name of another length never matches;
  // this keeps the common case free of allocations.
  if (name.size() != upperName.size()) {
    return false;
  }
  return platform::AnsiUpperCase(name) == upperName;
}

CourseEntry::CourseEntry(std::string name, double aux1, double aux2, double aux3)
    : Name(std::move(name)), Aux1(aux1), Aux2(aux2), Aux3(aux3) {}

int CourseEntry::AddText(std::u16string text) {
  Texts[static_cast<std::size_t>(TextCount)] = std::move(text);
  return ++TextCount;
}

bool CourseEntry::GetText(int i, std::u16string& out) const {
  if (i < 0 || i >= TextSlotCount()) {
    return false;
  }
  out = Texts[static_cast<std::size_t>(i)];
  return true;
}

bool IsArc4Path(const std::filesystem::path& path) {
  // Byte for byte from the last dot of the file name: ".ARC4" is a short-layout
  // file, and a name that is only ".arc4" still counts.
  const std::string name = platform::Utf8Of(path.filename());
  const auto dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot, std::string::npos, ".arc4") == 0;
}

namespace {

// Reads an open course file; the size taken at open bounds what text lengths
// may ask for.
// Reads through a buffer: a course is read in many small pieces, and a system
// call for each would cost more than the decoding.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(platform::LockedInputFile& file) : m_file(file), m_size(file.Size()) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      if (m_next == m_end && !Refill()) break;
      const std::size_t n = std::min(size - done, m_end - m_next);
      std::memcpy(buffer + done, m_buffer.data() + m_next, n);
      m_next += n;
      done += n;
    }
    m_pos += done;
    return done;
  }

  std::uint64_t Remaining() const override { return m_pos < m_size ? m_size - m_pos : 0; }

 private:
  bool Refill() {
    const std::size_t n = m_file.ReadSome(m_buffer.data(), m_buffer.size());
    if (n == 0) return false;
    m_next = 0;
    m_end = n;
    return true;
  }

  platform::LockedInputFile& m_file;
  std::uint64_t m_size;
  std::uint64_t m_pos = 0;
  std::array<std::uint8_t, 64 * 1024> m_buffer;
  std::size_t m_next = 0;
  std::size_t m_end = 0;
};

}  // namespace

Course::Course(std::filesystem::path sourcePath, std::filesystem::path fallbackFolder)
    : SourcePath(std::move(sourcePath)), m_fallbackFolder(std::move(fallbackFolder)) {
  SetAutoLoad(true);
}

LoadResult Course::Load() {
  // While the course is read no one else may have the file: an exclusive lock
  // held elsewhere makes it unopenable.
  platform::LockedInputFile file(SourcePath);
  switch (file.GetOpening()) {
    case platform::LockedInputFile::Opening::Missing:
      LastLoadResult = LoadResult::Missing;
      return LastLoadResult;
    case platform::LockedInputFile::Opening::Unopenable:
      LastLoadResult = LoadResult::Unopenable;
      return LastLoadResult;
    case platform::LockedInputFile::Opening::Open: break;
  }
  FileByteSource source(file);
  LastLoadResult = DecodeCourse(source, IsArc4(), *this);
  return LastLoadResult;
}

platform::FileResult Course::Save(const platform::ContentWriter& writer) {
  if (SavePath.empty()) {
    LastSaveResult = {"no path to save to"};
  } else {
    LastSaveResult =
        platform::ReplaceFileAtomically(SavePath, EncodeCourse(*this, IsArc4()), writer);
  }
  return LastSaveResult;
}

void Course::SetAutoLoad(bool value) {
  m_autoLoad = value;
  if (value) {
    Load();
  }
}

void Course::SetAutoSave(bool value) {
  m_autoSave = value;
  if (value) {
    Save();
  }
}

void Course::SetSavePath(const std::filesystem::path& path) {
  SavePath = path;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = m_fallbackFolder;
  }
  if (!platform::DirectoryExists(folder)) {
    platform::ForceDirectories(folder);
  }
}

std::uint16_t Course::EntryCount() const { return static_cast<std::uint16_t>(Items.size()); }

CourseEntry* Course::Entry(unsigned i) const {
  if (i >= Items.size() || i > 255) {
    return nullptr;
  }
  return Items[i].get();
}

bool Course::IsArc4() const { return IsArc4Path(SourcePath); }

}  // namespace varnel::course
