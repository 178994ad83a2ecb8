#include "platform/files.h"

#include <windows.h>

#include <aclapi.h>

#include <atomic>
#include <optional>
#include <system_error>

#include "backends/win32/wide_text.h"
#include "platform/case_path.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/temp_files.h"

// <windows.h> names its A/W functions by macros that would rename ours.
#undef DeleteFile
#undef CopyFile
#undef MoveFile
#undef ReplaceFile

namespace varnel::platform {

namespace {

std::atomic<unsigned> g_tempCounter{0};

constexpr int kTempNameAttempts = 100;
// ReadFile and WriteFile count in DWORD: larger amounts go in pieces.
constexpr std::size_t kMaxIo = std::size_t{1} << 30;
// The byte that LockedInputFile locks: far beyond the end of any course, so
// that the lock keeps other lockers out without keeping readers from the
// contents (a Windows lock is mandatory for the bytes it covers).
constexpr ULONGLONG kLockOffset = ULONGLONG{1} << 62;

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE Get() const { return m_handle; }
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE Release() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }
  bool Close() {
    if (!Valid()) return true;
    const BOOL ok = ::CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE m_handle;
};

std::wstring Wide(const fs::path& path) { return win32::WidePath(path); }

// A failure in the system's words, taken from GetLastError() (or the code
// given) as strerror's are on Linux.
std::string Reason(DWORD error) { return win32::SystemErrorText(error); }

// The attributes of what the path names, through a symbolic link or junction
// to what it points at; nullopt when nothing is there.
std::optional<DWORD> AttributesOf(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  // The link's target: opened without asking for access, as a folder may be.
  Handle target(::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.Valid() || !::GetFileInformationByHandle(target.Get(), &info)) return std::nullopt;
  return info.dwFileAttributes;
}

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A file whose read-only attribute is set, which Windows will not have
// replaced (Wine would, as its Linux file system does): refused the same way
// on both, with Windows' reason.
bool RefusesReplacing(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return false;
  }
  ::SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

bool MissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min(data.size(), kMaxIo));
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), piece, &written, nullptr) || written == 0) return false;
    data = data.subspan(written);
  }
  return true;
}

bool WriteContents(HANDLE file, std::span<const std::uint8_t> data, const ContentWriter& writer) {
  if (!writer) return WriteAll(file, data);
  return writer(data,
                [file](std::span<const std::uint8_t> bytes) { return WriteAll(file, bytes); });
}

// Reads up to `size` bytes; 0 at the end or on an error (GetLastError() tells
// which: ERROR_SUCCESS at the end).
std::size_t ReadPiece(HANDLE file, std::uint8_t* buffer, std::size_t size) {
  DWORD read = 0;
  ::SetLastError(ERROR_SUCCESS);
  if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kMaxIo)), &read, nullptr)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) ::SetLastError(ERROR_SUCCESS);
    return 0;
  }
  return read;
}

// Hands what is left of the file to `take` piece by piece; false on a read
// error (GetLastError() set) or when `take` refuses a piece.
bool ReadPieces(HANDLE file, const std::function<bool(std::span<const std::uint8_t>)>& take) {
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t n = ReadPiece(file, buffer, sizeof buffer);
    if (n == 0) return ::GetLastError() == ERROR_SUCCESS;
    if (!take({buffer, n})) return false;
  }
}

// What a regular file opened for reading is: its identity, size and time of
// the last write. nullopt for anything else (a folder, a device, a pipe),
// with the last error ERROR_INVALID_FUNCTION.
struct FileState {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  std::uint64_t size = 0;
  FILETIME written{};
};

std::optional<FileState> RegularFileState(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      IsFolder(info.dwFileAttributes)) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return std::nullopt;
  }
  FileState state;
  state.volume = info.dwVolumeSerialNumber;
  state.indexHigh = info.nFileIndexHigh;
  state.indexLow = info.nFileIndexLow;
  state.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  state.written = info.ftLastWriteTime;
  return state;
}

bool SameState(const FileState& a, const FileState& b) {
  return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow &&
         a.size == b.size && a.written.dwLowDateTime == b.written.dwLowDateTime &&
         a.written.dwHighDateTime == b.written.dwHighDateTime;
}

// Opens a regular file for reading, and keeps it only when it is one;
// `share`: what others may do with it meanwhile. An invalid handle
// otherwise, with the last error set (ERROR_INVALID_FUNCTION for another
// kind of file, ERROR_ACCESS_DENIED for a folder as Windows gives it).
HANDLE OpenRegularForReading(const fs::path& path, DWORD share, FileState& state) {
  if (path.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return INVALID_HANDLE_VALUE;
  const std::optional<FileState> found = RegularFileState(file.Get());
  if (!found) return INVALID_HANDLE_VALUE;
  state = *found;
  return file.Release();
}

// Creates a new, empty temporary file beside `target`, by the scheme of
// platform/temp_files.h; an invalid handle otherwise, with the last error.
HANDLE CreateTempBeside(const fs::path& target, fs::path& tempPath) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string stem = Utf8Of(target.filename());
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    tempPath = folder / PathFromUtf8(TempFileName(stem, CurrentProcess(), g_tempCounter++));
    const HANDLE file = ::CreateFileW(Wide(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// What a symbolic link (or a junction) points at, for writing through it;
// the path itself when it is none or cannot be followed.
fs::path ThroughLinks(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  Handle target(::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.Valid()) return path;
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(
        target.Get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return path;
    if (n < name.size()) {
      name.resize(n);
      return fs::path(name);
    }
    name.resize(n);
  }
}

// The permissions of a file that is replaced go to its replacement: the
// access list set on the file itself (what inherits from the folder, the
// new file inherits in any case). Not every file system keeps such lists:
// one that cannot give or take them leaves the replacement with what a plain
// creation gives.
void TakePermissions(const fs::path& from, const fs::path& to) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring source = Wide(from);
  if (::GetNamedSecurityInfoW(source.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (acl != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    // Unprotected, the list's inherited entries are taken from the folder
    // anew and only those set on the file itself are copied.
    std::wstring target = Wide(to);
    ::SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT, which, nullptr, nullptr, acl, nullptr);
  }
  ::LocalFree(descriptor);
}

// Puts the contents into the temporary file; false with the last error set
// (ERROR_SUCCESS when the writer gave up of itself).
using Filler = std::function<bool(HANDLE file)>;

// `keepPermissions`: a replaced file's permissions go to the result.
// `stillSound`, when given, is asked after the flush whether the copy may
// take the target's place.
FileResult ReplaceWith(fs::path target, bool keepPermissions, const Filler& fill,
                       const std::function<bool()>& stillSound = {}) {
  target = ThroughLinks(target);
  const std::optional<DWORD> old = AttributesOf(target);
  if (old && IsFolder(*old)) return {"Is a directory"};
  if (old && RefusesReplacing(target)) return {Reason(::GetLastError())};

  fs::path tempPath;
  Handle file(CreateTempBeside(target, tempPath));
  if (!file.Valid()) return {Reason(::GetLastError())};

  std::string failure;
  const auto failed = [&failure] {
    const DWORD error = ::GetLastError();
    failure = error != ERROR_SUCCESS ? Reason(error) : "the data could not be written";
  };
  ::SetLastError(ERROR_SUCCESS);
  if (!fill(file.Get()) || !::FlushFileBuffers(file.Get())) failed();
  if (!file.Close() && failure.empty()) failed();
  if (failure.empty() && old && keepPermissions) TakePermissions(target, tempPath);
  if (failure.empty() && stillSound && !stillSound()) {
    failure = "the file changed while it was copied";
  }
  // One rename that replaces the target or leaves it as it was; written
  // through, it is on the disk when the call returns (there is no folder to
  // flush on Windows).
  if (failure.empty() && !::MoveFileExW(Wide(tempPath).c_str(), Wide(target).c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failed();
  }
  if (!failure.empty()) {
    ::DeleteFileW(Wide(tempPath).c_str());
    return {failure};
  }
  return {};
}

// Copies what is left of `from` into `to`; the number of bytes copied goes
// to `copied`.
bool CopyRest(HANDLE from, HANDLE to, std::uint64_t& copied) {
  return ReadPieces(from, [&](std::span<const std::uint8_t> piece) {
    copied += piece.size();
    return WriteAll(to, piece);
  });
}

// Copies the regular file `from` to `to` (atomically, as ReplaceWith does).
// The source is held open for reading only, so that no one writes, renames
// or deletes it meanwhile, and one being written already is not opened at
// all. With `unchanged`, the copy only takes the target's place when it
// holds the source's size and the source (by its path, too) still is the
// same file with the size and time of writing it had when the copy began.
// A copy gets the permissions of a plain creation or of the file it
// replaces, never those of the source (a course from a read-only medium
// must stay writable).
FileResult CopyInto(const fs::path& from, const fs::path& to, bool unchanged,
                    const std::function<void()>& afterCopy = {}) {
  FileState began;
  Handle source(OpenRegularForReading(from, FILE_SHARE_READ, began));
  if (!source.Valid()) return {Reason(::GetLastError())};
  std::uint64_t copied = 0;
  const auto stillSound = [&] {
    if (afterCopy) afterCopy();
    if (!unchanged) return true;
    const std::optional<FileState> byHandle = RegularFileState(source.Get());
    Handle again(::CreateFileW(Wide(from).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    const std::optional<FileState> byPath =
        again.Valid() ? RegularFileState(again.Get()) : std::nullopt;
    return copied == began.size && byHandle && SameState(began, *byHandle) && byPath &&
           SameState(began, *byPath);
  };
  return ReplaceWith(
      to, true, [&](HANDLE file) { return CopyRest(source.Get(), file, copied); }, stillSound);
}

// Whether the name can be handed to FindFirstFile as a name: it takes these
// as wildcards, which no file name of Windows holds.
bool HasWildcards(const std::wstring& name) {
  return name.find_first_of(L"*?<>\"") != std::wstring::npos;
}

}  // namespace

bool FileExists(const fs::path& path) {
  const auto attributes = AttributesOf(path);
  return attributes && !IsFolder(*attributes);
}

bool DirectoryExists(const fs::path& path) {
  const auto attributes = AttributesOf(path);
  return attributes && IsFolder(*attributes);
}

WholeFile ReadWholeFile(const fs::path& path, std::uint64_t limit) {
  WholeFile file;
  FileState state;
  // Others may go on with the file as they like: this only reads it.
  Handle handle(
      OpenRegularForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, state));
  if (!handle.Valid()) {
    const DWORD error = ::GetLastError();
    const bool notRegular =
        error == ERROR_INVALID_FUNCTION || (error == ERROR_ACCESS_DENIED && DirectoryExists(path));
    file.outcome = MissingError(error) ? WholeFile::Outcome::Missing
                   : notRegular        ? WholeFile::Outcome::NotRegular
                                       : WholeFile::Outcome::Unreadable;
    file.failure = notRegular ? "is not a regular file" : "cannot be read: " + Reason(error);
    return file;
  }
  const auto tooLarge = [&] {
    file.outcome = WholeFile::Outcome::TooLarge;
    file.failure = "is larger than " + std::to_string(limit) + " bytes";
    file.bytes.clear();
    return file;
  };
  if (state.size > limit) return tooLarge();
  file.bytes.reserve(static_cast<std::size_t>(state.size));
  // It may have grown since.
  bool over = false;
  const bool read = ReadPieces(handle.Get(), [&](std::span<const std::uint8_t> piece) {
    if (file.bytes.size() + piece.size() > limit) {
      over = true;
      return false;
    }
    file.bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  });
  if (over) return tooLarge();
  if (!read) {
    file.failure = "cannot be read: " + Reason(::GetLastError());
    file.bytes.clear();
    return file;
  }
  file.outcome = WholeFile::Outcome::Read;
  return file;
}

FileResult ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> data,
                                 const ContentWriter& writer) {
  return ReplaceWith(target, true, [&](HANDLE file) { return WriteContents(file, data, writer); });
}

bool MoveFileReplacing(const fs::path& from, const fs::path& to,
                       const std::function<void()>& afterCopy) {
  if (!FileExists(from) || RefusesReplacing(to)) return false;
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (::GetLastError() != ERROR_NOT_SAME_DEVICE) return false;

  // Another volume: copy, then remove the source. Once the copy is whole and
  // flushed the move is done: a source that cannot be removed (a read-only
  // medium, a folder of another user) stays where it was, and reporting a
  // failure would only have the caller copy it again.
  if (!CopyInto(from, to, true, afterCopy)) return false;
  ::DeleteFileW(Wide(from).c_str());
  return true;
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to) {
  return static_cast<bool>(CopyInto(from, to, false));
}

bool FolderWritable(const fs::path& folder) {
  if (!DirectoryExists(folder)) return false;
  // Windows keeps no write bit for folders (their read-only attribute means
  // something else to Explorer), and what may be written is the business of
  // access lists, read-only media and the like: the one sure test is making
  // a file. It is one of the temporary files of platform/temp_files.h, gone
  // when its handle closes, with the process if need be.
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const fs::path probe =
        folder / PathFromUtf8(TempFileName("writable", CurrentProcess(), g_tempCounter++));
    Handle file(::CreateFileW(Wide(probe).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.Valid()) return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool AppendToFile(const fs::path& path, std::string_view text) {
  if (path.empty()) return false;
  // Appending only: every write lands at the end, whoever else appends.
  Handle file(::CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteAll(file.Get(), {bytes, text.size()});
}

bool DeleteFile(const fs::path& path) {
  if (path.empty()) return false;
  // The entry itself: a link to a folder is a folder here.
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes)) return false;
  return ::DeleteFileW(Wide(path).c_str()) != FALSE;
}

std::optional<fs::path> EntryNameIgnoringCase(const fs::path& folder, const fs::path& name) {
  const std::wstring wanted = name.native();
  if (wanted.empty() || HasWildcards(wanted)) return std::nullopt;
  // The file system matches the name as it does when opening it, and tells
  // how it spells the entry.
  const fs::path asked = folder.empty() ? name : folder / name;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(Wide(asked).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return fs::path(std::wstring(found.cFileName));
}

LockedInputFile::LockedInputFile(const fs::path& path) {
  if (!FileExists(path)) {
    m_status = Opening::Missing;
    return;
  }
  // Shared for reading only: while the course is read no one may write,
  // rename or delete it, and a file someone has open for writing is not
  // opened at all. Checked again on what was opened: a device put in the
  // file's place meanwhile is refused.
  FileState state;
  const HANDLE file = OpenRegularForReading(path, FILE_SHARE_READ, state);
  if (file == INVALID_HANDLE_VALUE) return;
  m_handle = reinterpret_cast<std::intptr_t>(file);
  // The exclusive lock keeps out every other LockedInputFile of the file.
  // Only a lock held elsewhere refuses the file; a lock that cannot be taken
  // for another reason (a file system without locks) does not.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(kLockOffset);
  where.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return;
  }
  m_size = state.size;
  m_status = Opening::Open;
}

LockedInputFile::~LockedInputFile() {
  if (m_handle == -1) return;
  const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
  if (m_status == Opening::Open) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(kLockOffset);
    where.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    ::UnlockFileEx(file, 0, 1, 0, &where);
  }
  ::CloseHandle(file);
}

std::size_t LockedInputFile::ReadSome(std::uint8_t* buffer, std::size_t size) {
  if (m_status != Opening::Open) return 0;
  return ReadPiece(reinterpret_cast<HANDLE>(m_handle), buffer, size);
}

}  // namespace varnel::platform
