#pragma once
// File services the program takes from the operating system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace varnel::platform {

namespace fs = std::filesystem;

// True for an existing file that is not a folder.
bool FileExists(const fs::path& path);
bool DirectoryExists(const fs::path& path);

// Creates the folder together with any missing parents. True when the folder
// exists afterwards.
bool ForceDirectories(const fs::path& path);

// Writes bytes on at the end of the file being made; true when all went.
using FileWrite = std::function<bool(std::span<const std::uint8_t> bytes)>;
// Puts `data` into the file being made through `write` and reports whether all
// of it is there. Tests hand in one that gives up part way, to see what a
// write failing in the middle leaves behind.
using ContentWriter =
    std::function<bool(std::span<const std::uint8_t> data, const FileWrite& write)>;

// A file read whole, and only when it is a regular file of at most a limit
// far above any real one: a FIFO would block the reader, a device (a link to
// /dev/urandom) would never end, a huge file would fill the memory.
struct WholeFile {
  enum class Outcome { Read, Missing, NotRegular, TooLarge, Unreadable };
  Outcome outcome = Outcome::Unreadable;
  std::string bytes;    // all of it when Read
  std::string failure;  // otherwise why, as a phrase ("is not a regular file")
  explicit operator bool() const { return outcome == Outcome::Read; }
};
WholeFile ReadWholeFile(const fs::path& path, std::uint64_t limit);

// Whether a file was written; when not, the system's reason ("No space left
// on device").
struct FileResult {
  std::string failure;
  explicit operator bool() const { return failure.empty(); }
};

// Replaces the file at `target` with `data` so that a failure at any point
// leaves either the old file whole or the new one whole: a temporary file in
// the same folder is written, flushed to disk and renamed over the target, and
// the folder is flushed. The temporary file is removed on failure. A new file
// gets the permissions a plain creation would give it; a replaced file keeps
// its permissions. `writer` puts the data into the temporary file; without
// one, all of it is written at once.
FileResult ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> data,
                                 const ContentWriter& writer = {});

// Moves a file, replacing a file of the same name at `to`. Across file systems
// the file is copied (atomically, as above) and the source deleted; the move
// counts as done once the copy is, even when the source cannot be deleted.
// A source still being written meanwhile (a course being copied onto a
// stick) is left whole where it is and the move fails: the copy takes the
// target's place only when, flushed, it holds the source's size and the
// source is still the same file with the size and modification time it had
// when the copy began. `afterCopy` runs between the flush and that check
// (tests change the source there).
bool MoveFileReplacing(const fs::path& from, const fs::path& to,
                       const std::function<void()>& afterCopy = {});

// Copies a file to `to`, replacing it atomically as above; a new copy gets
// the permissions of a plain creation, not the source's.
bool CopyFileAtomically(const fs::path& from, const fs::path& to);

// Whether files can be made in the folder: it exists, lies on a file system
// mounted for writing, and its permissions let this user write it. Root's
// power to write past the permissions does not count, so a folder made
// read-only for everyone reads as read-only to root as well.
bool FolderWritable(const fs::path& folder);

// Adds `text` at the end of the file, made when missing, in one write so
// that another appender's text does not land inside it. True when all of it
// went.
bool AppendToFile(const fs::path& path, std::string_view text);

// Deletes a file (not a folder). True when it was deleted.
bool DeleteFile(const fs::path& path);

// A file opened for reading that no one else may have meanwhile: it is held
// under an exclusive lock, taken without waiting, until the object goes. A
// file system without locks gives the file unlocked rather than not at all.
class LockedInputFile {
 public:
  enum class Opening {
    Open,
    Missing,     // no file of that name (a folder is none)
    Unopenable,  // cannot be opened, is locked elsewhere, or its size is unknown
  };

  explicit LockedInputFile(const fs::path& path);
  ~LockedInputFile();
  LockedInputFile(const LockedInputFile&) = delete;
  LockedInputFile& operator=(const LockedInputFile&) = delete;

  Opening GetOpening() const { return m_status; }
  // The size at opening; 0 unless open.
  std::uint64_t Size() const { return m_size; }
  // Reads up to `size` bytes from where the last read stopped; 0 at the end,
  // on an error, or unless open.
  std::size_t ReadSome(std::uint8_t* buffer, std::size_t size);

 private:
  // The system's handle of the open file (a descriptor, or a Windows
  // HANDLE); -1 when none.
  std::intptr_t m_handle = -1;
  Opening m_status = Opening::Unopenable;
  std::uint64_t m_size = 0;
};

}  // namespace varnel::platform
