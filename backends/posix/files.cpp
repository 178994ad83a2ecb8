#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/process.h"
#include "platform/temp_files.h"

namespace varnel::platform {

namespace {

std::atomic<unsigned> g_tempCounter{0};

constexpr int kTempNameAttempts = 100;

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int Get() const { return m_fd; }
  bool Close() {
    if (m_fd < 0) return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0;
  }

 private:
  int m_fd;
};

std::optional<struct stat> StatOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteContents(int fd, std::span<const std::uint8_t> data, const ContentWriter& writer) {
  if (!writer) return WriteAll(fd, data);
  return writer(data, [fd](std::span<const std::uint8_t> bytes) { return WriteAll(fd, bytes); });
}

std::string Reason(int error) { return std::strerror(error); }

// Opened without waiting (a FIFO would wait for a writer), and kept only when
// it is a regular file; -1 otherwise, with errno set (EINVAL for another
// kind of file).
int OpenRegularForReading(const fs::path& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

// Hands what is left of the file to `take` piece by piece; false on a read
// error or when `take` refuses a piece (with errno set by either).
bool ReadPieces(int fd, const std::function<bool(std::span<const std::uint8_t>)>& take) {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!take({buffer, static_cast<std::size_t>(n)})) return false;
  }
}

// Reads what is left of the file into `out`, at most `limit` bytes; false on
// an error or when there is more than that (errno EFBIG).
bool ReadRest(int fd, std::uint64_t limit, std::string& out) {
  return ReadPieces(fd, [&](std::span<const std::uint8_t> piece) {
    if (out.size() + piece.size() > limit) {
      errno = EFBIG;
      return false;
    }
    out.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  });
}

// Creates a new, empty temporary file beside `target`; returns its descriptor
// and fills `tempPath`, or -1.
int CreateTempBeside(const fs::path& target, fs::path& tempPath) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string stem = target.filename().string();
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    tempPath = folder / TempFileName(stem, CurrentProcess(), g_tempCounter.fetch_add(1));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void SyncFolder(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename has happened by now; a folder that cannot be flushed (some file
  // systems refuse) does not undo it, so this is best effort.
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

// Puts the contents into the temporary file; false with errno set.
using Filler = std::function<bool(int fd)>;

// `mode`: permission bits for the result; none means keep the replaced file's,
// or the default of a plain creation for a new one. `stillSound`, when given,
// is asked after the flush whether the copy may take the target's place.
FileResult ReplaceFile(fs::path target, std::optional<mode_t> mode, const Filler& fill,
                       const std::function<bool()>& stillSound = {}) {
  // Write through a symbolic link instead of replacing the link itself.
  struct stat linkStat {};
  if (::lstat(target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = std::move(resolved);
  }
  const std::optional<struct stat> old = StatOf(target);
  if (old && S_ISDIR(old->st_mode)) return {Reason(EISDIR)};
  if (!mode && old) mode = old->st_mode & 07777;

  fs::path tempPath;
  Fd fd(CreateTempBeside(target, tempPath));
  if (fd.Get() < 0) return {Reason(errno)};

  std::string failure;
  const auto failed = [&failure] {
    failure = errno != 0 ? Reason(errno) : "the data could not be written";
  };
  errno = 0;
  if ((mode && ::fchmod(fd.Get(), *mode) != 0) || !fill(fd.Get()) || ::fsync(fd.Get()) != 0) {
    failed();
  }
  if (!fd.Close() && failure.empty()) failed();
  if (failure.empty() && stillSound && !stillSound()) {
    failure = "the file changed while it was copied";
  }
  if (failure.empty() && ::rename(tempPath.c_str(), target.c_str()) != 0) failed();
  if (!failure.empty()) {
    ::unlink(tempPath.c_str());
    return {failure};
  }
  SyncFolder(target);
  return {};
}

// Copies what is left of `from` into `to`; the number of bytes copied goes
// to `copied`.
bool CopyRest(int from, int to, std::uint64_t& copied) {
  return ReadPieces(from, [&](std::span<const std::uint8_t> piece) {
    copied += piece.size();
    return WriteAll(to, piece);
  });
}

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Copies the regular file `from` to `to` (atomically, as ReplaceFile does).
// With `unchanged`, the copy only takes the target's place when it holds the
// source's size and the source (by its path, too) still is the same file
// with the size and modification time it had when the copy began.
// `keepSourceMode`: the copy gets the source's permissions, as a move would
// keep them; otherwise those of a plain creation or of the replaced file.
FileResult CopyFile(const fs::path& from, const fs::path& to, bool keepSourceMode, bool unchanged,
                    const std::function<void()>& afterCopy = {}) {
  struct stat began {};
  Fd source(OpenRegularForReading(from, began));
  if (source.Get() < 0) return {Reason(errno)};
  std::optional<mode_t> mode;
  if (keepSourceMode) mode = began.st_mode & 07777;
  std::uint64_t copied = 0;
  const auto stillSound = [&] {
    if (afterCopy) afterCopy();
    if (!unchanged) return true;
    struct stat byDescriptor {};
    struct stat byPath {};
    return copied == static_cast<std::uint64_t>(began.st_size) &&
           ::fstat(source.Get(), &byDescriptor) == 0 && SameState(began, byDescriptor) &&
           ::stat(from.c_str(), &byPath) == 0 && SameState(began, byPath);
  };
  return ReplaceFile(
      to, mode, [&](int fd) { return CopyRest(source.Get(), fd, copied); }, stillSound);
}

}  // namespace

bool FileExists(const fs::path& path) {
  const auto st = StatOf(path);
  return st && S_ISREG(st->st_mode);
}

bool DirectoryExists(const fs::path& path) {
  const auto st = StatOf(path);
  return st && S_ISDIR(st->st_mode);
}

WholeFile ReadWholeFile(const fs::path& path, std::uint64_t limit) {
  WholeFile file;
  struct stat st {};
  Fd fd(OpenRegularForReading(path, st));
  if (fd.Get() < 0) {
    const int error = errno;
    file.outcome = error == ENOENT || error == ENOTDIR ? WholeFile::Outcome::Missing
                   : error == EINVAL                   ? WholeFile::Outcome::NotRegular
                                                       : WholeFile::Outcome::Unreadable;
    file.failure = error == EINVAL ? "is not a regular file" : "cannot be read: " + Reason(error);
    return file;
  }
  const auto tooLarge = [&] {
    file.outcome = WholeFile::Outcome::TooLarge;
    file.failure = "is larger than " + std::to_string(limit) + " bytes";
    file.bytes.clear();
    return file;
  };
  if (static_cast<std::uint64_t>(st.st_size) > limit) return tooLarge();
  file.bytes.reserve(static_cast<std::size_t>(st.st_size));
  // It may have grown since.
  if (!ReadRest(fd.Get(), limit, file.bytes)) {
    if (errno == EFBIG) return tooLarge();
    file.failure = "cannot be read: " + Reason(errno);
    file.bytes.clear();
    return file;
  }
  file.outcome = WholeFile::Outcome::Read;
  return file;
}

FileResult ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> data,
                                 const ContentWriter& writer) {
  return ReplaceFile(target, std::nullopt, [&](int fd) { return WriteContents(fd, data, writer); });
}

bool MoveFileReplacing(const fs::path& from, const fs::path& to,
                       const std::function<void()>& afterCopy) {
  const auto source = StatOf(from);
  if (!source || !S_ISREG(source->st_mode)) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;

  // Another file system: copy, keeping the source's permissions as a move
  // would, then remove the source. Once the copy is whole and flushed the
  // move is done: a source that cannot be removed (a read-only medium, a
  // folder of another user) stays where it was, and reporting a failure
  // would only have the caller copy it again.
  if (!CopyFile(from, to, true, true, afterCopy)) return false;
  ::unlink(from.c_str());
  return true;
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to) {
  return static_cast<bool>(CopyFile(from, to, false, false));
}

bool FolderWritable(const fs::path& folder) {
  const auto st = StatOf(folder);
  if (!st || !S_ISDIR(st->st_mode)) return false;
  // The kernel knows read-only mounts and the user's groups.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  if (::geteuid() != 0) return true;
  const mode_t bit = st->st_uid == 0 ? S_IWUSR : st->st_gid == ::getegid() ? S_IWGRP : S_IWOTH;
  return (st->st_mode & bit) != 0;
}

bool AppendToFile(const fs::path& path, std::string_view text) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (fd.Get() < 0) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteAll(fd.Get(), {bytes, text.size()});
}

bool DeleteFile(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

LockedInputFile::LockedInputFile(const fs::path& path) {
  if (!FileExists(path)) {
    m_status = Opening::Missing;
    return;
  }
  // Checked again on what was opened: a FIFO put in the file's place
  // meanwhile is refused rather than waited on.
  struct stat st {};
  const int fd = OpenRegularForReading(path, st);
  if (fd < 0) return;
  m_handle = fd;
  // Only a lock held elsewhere refuses the file; a lock that cannot be taken
  // for another reason (no locks on this file system) does not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return;
  m_size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  m_status = Opening::Open;
}

LockedInputFile::~LockedInputFile() {
  // Closing drops the lock.
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

std::size_t LockedInputFile::ReadSome(std::uint8_t* buffer, std::size_t size) {
  if (m_status != Opening::Open) return 0;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(m_handle), buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

}  // namespace varnel::platform
