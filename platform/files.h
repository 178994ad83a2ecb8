#pragma once
// File services the program takes from the operating system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace varnel::platform {

namespace fs = std::filesystem;

// True for an existing file that is not a folder.
bool FileExists(const fs::path& path);
bool DirectoryExists(const fs::path& path);

// Creates the folder together with any missing parents. True when the folder
// exists afterwards.
bool ForceDirectories(const fs::path& path);

// Replaces the file at `target` with `data` so that a failure at any point
// leaves either the old file whole or the new one whole: a temporary file in
// the same folder is written, flushed to disk and renamed over the target, and
// the folder is flushed. The temporary file is removed on failure. A new file
// gets the permissions a plain creation would give it; a replaced file keeps
// its permissions.
bool ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> data);

// Moves a file, replacing a file of the same name at `to`. Across file systems
// the file is copied (atomically, as above) and the source deleted; the move
// counts as done once the copy is, even when the source cannot be deleted.
bool MoveFileReplacing(const fs::path& from, const fs::path& to);

// Deletes a file (not a folder). True when it was deleted.
bool DeleteFile(const fs::path& path);

// A file opened for reading that no one else may have meanwhile: it is held
// under an exclusive lock, taken without waiting, until the object goes. A
// file system without locks gives the file unlocked rather than not at all.
class LockedInputFile {
 public:
  enum class Status {
    Open,
    Missing,     // no file of that name (a folder is none)
    Unopenable,  // cannot be opened, is locked elsewhere, or its size is unknown
  };

  explicit LockedInputFile(const fs::path& path);
  ~LockedInputFile();
  LockedInputFile(const LockedInputFile&) = delete;
  LockedInputFile& operator=(const LockedInputFile&) = delete;

  Status GetStatus() const { return m_status; }
  // The size at opening; 0 unless open.
  std::uint64_t Size() const { return m_size; }
  // Reads up to `size` bytes from where the last read stopped; 0 at the end,
  // on an error, or unless open.
  std::size_t ReadSome(std::uint8_t* buffer, std::size_t size);

 private:
  int m_fd = -1;
  Status m_status = Status::Unopenable;
  std::uint64_t m_size = 0;
};

namespace testing {
// Test seam: makes the next ReplaceFileAtomically calls fail after writing
// this many bytes of the temporary file (a negative value switches it off).
void FailAtomicWritesAfter(std::int64_t bytes);
}  // namespace testing

}  // namespace varnel::platform
