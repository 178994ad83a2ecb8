#include "course/course.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/program_folders.h"
#include "course/course_codec.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace varnel {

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

TOrganObj::TOrganObj(std::string name, double aux1, double aux2, double aux3)
    : Name(std::move(name)), Aux1(aux1), Aux2(aux2), Aux3(aux3) {}

int TOrganObj::AddText(std::u16string text) {
  Texts[static_cast<std::size_t>(TextCount)] = std::move(text);
  return ++TextCount;
}

bool TOrganObj::GetText(int i, std::u16string& out) const {
  if (i < 0 || i >= TextSlotCount()) {
    return false;
  }
  out = Texts[static_cast<std::size_t>(i)];
  return true;
}

bool IsArc4Path(const std::filesystem::path& path) {
  // Byte for byte from the last dot of the file name: ".ARC4" is a short-layout
  // file, and a name that is only ".arc4" still counts.
  const std::string name = path.filename().string();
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
  FileByteSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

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
    for (;;) {
      const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      m_next = 0;
      m_end = static_cast<std::size_t>(n);
      return true;
    }
  }

  int m_fd;
  std::uint64_t m_size;
  std::uint64_t m_pos = 0;
  std::array<std::uint8_t, 64 * 1024> m_buffer;
  std::size_t m_next = 0;
  std::size_t m_end = 0;
};

// Closes the descriptor (and so drops its lock) on every way out.
class FdGuard {
 public:
  explicit FdGuard(int fd) : m_fd(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

TOrgansList::TOrgansList(std::filesystem::path sourcePath) : SourcePath(std::move(sourcePath)) {
  SetAutoLoad(true);
}

LoadResult TOrgansList::Load() {
  if (!platform::FileExists(SourcePath)) {
    LastLoadResult = LoadResult::Missing;
    return LastLoadResult;
  }
  FdGuard fd(::open(SourcePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    LastLoadResult = LoadResult::Unopenable;
    return LastLoadResult;
  }
  // While the course is read no one else may have the file: an exclusive lock
  // held elsewhere makes it unopenable. A file system without locks is read
  // unlocked rather than not at all.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    LastLoadResult = LoadResult::Unopenable;
    return LastLoadResult;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    LastLoadResult = LoadResult::Unopenable;
    return LastLoadResult;
  }
  FileByteSource source(fd.get(), st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
  LastLoadResult = DecodeCourse(source, IsArc4(), *this);
  return LastLoadResult;
}

bool TOrgansList::Save() {
  if (SavePath.empty()) {
    return false;
  }
  const std::vector<std::uint8_t> bytes = EncodeCourse(*this, IsArc4());
  return platform::ReplaceFileAtomically(SavePath, bytes);
}

void TOrgansList::SetAutoLoad(bool value) {
  m_autoLoad = value;
  if (value) {
    Load();
  }
}

void TOrgansList::SetAutoSave(bool value) {
  m_autoSave = value;
  if (value) {
    Save();
  }
}

void TOrgansList::SetSavePath(const std::filesystem::path& path) {
  SavePath = path;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = OutFolder();
  }
  if (!platform::DirectoryExists(folder)) {
    platform::ForceDirectories(folder);
  }
}

std::uint16_t TOrgansList::EntryCount() const { return static_cast<std::uint16_t>(Items.size()); }

TOrganObj* TOrgansList::Entry(unsigned i) const {
  if (i >= Items.size() || i > 255) {
    return nullptr;
  }
  return Items[i].get();
}

bool TOrgansList::IsArc4() const { return IsArc4Path(SourcePath); }

}  // namespace varnel
