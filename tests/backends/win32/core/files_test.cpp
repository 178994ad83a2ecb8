// The Win32 files: what UTF-16 names, case, access lists, attributes,
// sharing and volumes add to what every system's files promise
// (tests/support/files_contract_test.cpp).

#include "platform/files.h"

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/win32/wide_text.h"
#include "platform/case_path.h"
#include "platform/path_text.h"
#include "tests/support/file_checks.h"
#include "tests/support/temp_dir.h"

// <windows.h> names its A/W functions by macros.
#undef DeleteFile

namespace varnel::tests {

using namespace varnel::platform;
namespace {

const std::wstring kCyrillicCourse = L"\u041a\u0443\u0440\u0441.dat4";  // "Курс.dat4"

// A handle opened by the test itself, closed with its scope.
class OwnHandle {
 public:
  OwnHandle(const fs::path& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
      : m_handle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr)),
        m_error(m_handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS) {}
  ~OwnHandle() {
    if (Valid()) ::CloseHandle(m_handle);
  }
  OwnHandle(const OwnHandle&) = delete;
  OwnHandle& operator=(const OwnHandle&) = delete;
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return m_error; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
  DWORD m_error;
};

// A Cyrillic name goes to the system as UTF-16 and comes back the same,
// whatever the ANSI code page: written, listed by std::filesystem, read,
// locked, replaced, moved and deleted.
TEST(Win32Files, ACyrillicNameGoesThroughEveryCall) {
  TempDir dir;
  const fs::path course = dir / "Курс.dat4";
  EXPECT_EQ(course.filename().native(), kCyrillicCourse);
  ASSERT_TRUE(ReplaceFileAtomically(course, Bytes("course")));

  std::vector<std::wstring> listed;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    listed.push_back(entry.path().filename().native());
  }
  EXPECT_EQ(listed, std::vector<std::wstring>{kCyrillicCourse});
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Курс.dat4"});
  const std::vector<FolderEntry> found = ListFolder(dir.path(), "*.DAT4");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Курс.dat4");

  EXPECT_TRUE(FileExists(course));
  EXPECT_EQ(ReadWholeFile(course, 100).bytes, "course");
  {
    LockedInputFile locked(course);
    ASSERT_EQ(locked.GetOpening(), LockedInputFile::Opening::Open);
    EXPECT_EQ(locked.Size(), 6u);
    EXPECT_EQ(ReadInPieces(locked, 4), "course");
  }
  EXPECT_TRUE(AppendToFile(course, " and more"));
  EXPECT_EQ(ReadFile(course), "course and more");

  const fs::path moved = dir / "Ёлка" / u8"Новый курс.dat4";
  ASSERT_TRUE(ForceDirectories(moved.parent_path()));
  ASSERT_TRUE(MoveFileReplacing(course, moved));
  EXPECT_FALSE(FileExists(course));
  EXPECT_EQ(ReadFile(moved), "course and more");
  ASSERT_TRUE(CopyFileAtomically(moved, course));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Ёлка", "Курс.dat4"}));
  EXPECT_TRUE(DeleteFile(course));
  EXPECT_TRUE(DeleteFile(moved));
  EXPECT_FALSE(FileExists(course));
  EXPECT_TRUE(FolderWritable(moved.parent_path()));
  EXPECT_EQ(Names(moved.parent_path()), std::vector<std::string>{});
}

// The file system ignores case.
TEST(Win32Files, ExistenceIgnoresCase) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(FileExists(dir / "FILE"));
  EXPECT_FALSE(DirectoryExists(dir / "FILE"));
  EXPECT_TRUE(DirectoryExists(dir / "FOLDER"));
  EXPECT_FALSE(FileExists(dir / "FOLDER"));
}

TEST(Win32Files, ReplaceMakesANewFileAndReplacesAnOldOneWhole) {
  TempDir dir;
  ASSERT_TRUE(ReplaceFileAtomically(dir / "new.dat4", Bytes("hello")));
  EXPECT_EQ(ReadFile(dir / "new.dat4"), "hello");
  ASSERT_TRUE(ReplaceFileAtomically(dir / "new.dat4", Bytes("replaced")));
  EXPECT_EQ(ReadFile(dir / "new.dat4"), "replaced");
  ASSERT_TRUE(ReplaceFileAtomically(dir / "empty", Bytes("")));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  // Neither hidden nor read-only: the temporary file's attributes do not
  // stay on the course.
  const DWORD attributes = ::GetFileAttributesW((dir / "new.dat4").c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"empty", "new.dat4"}));
}

TEST(Win32Files, ReplaceRefusesFoldersAndMissingFoldersWithAReason) {
  TempDir dir;
  fs::create_directory(dir / "IN");
  EXPECT_EQ(ReplaceFileAtomically(dir / "IN", Bytes("x")).failure, "Is a directory");
  EXPECT_TRUE(DirectoryExists(dir / "IN"));
  const FileResult nowhere = ReplaceFileAtomically(dir / "nowhere" / "x.dat4", Bytes("x"));
  EXPECT_FALSE(nowhere);
  EXPECT_EQ(nowhere.failure, win32::SystemErrorText(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"IN"});
}

// The access list set on the course itself: protected from the folder's,
// with one entry of its own.
struct OwnAccessList {
  bool isProtected = false;
  std::vector<std::string> entries;  // "mask flags" of each entry
  bool operator==(const OwnAccessList&) const = default;
};

std::optional<OwnAccessList> AccessListOf(const fs::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = path.native();
  if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  OwnAccessList list;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  list.isProtected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(acl, i, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    list.entries.push_back(std::to_string(allowed->Header.AceType) + " " +
                           std::to_string(allowed->Mask) + " " +
                           std::to_string(allowed->Header.AceFlags));
  }
  ::LocalFree(descriptor);
  return list;
}

// Grants everyone reading and the user everything, and nothing from the
// folder: a course whose permissions were set by hand.
bool SetOwnAccessList(const fs::path& path) {
  EXPLICIT_ACCESS_W access[2] = {};
  wchar_t everyone[] = L"EVERYONE";
  wchar_t user[] = L"CURRENT_USER";
  ::BuildExplicitAccessWithNameW(&access[0], everyone, GENERIC_READ, SET_ACCESS, NO_INHERITANCE);
  ::BuildExplicitAccessWithNameW(&access[1], user, GENERIC_ALL, SET_ACCESS, NO_INHERITANCE);
  PACL acl = nullptr;
  if (::SetEntriesInAclW(2, access, nullptr, &acl) != ERROR_SUCCESS) return false;
  std::wstring name = path.native();
  const DWORD set = ::SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, acl, nullptr);
  ::LocalFree(acl);
  return set == ERROR_SUCCESS;
}

// A replaced course keeps the permissions set on it (on Windows, its access
// list); a new one gets what a plain creation in its folder gives.
TEST(Win32Files, ReplaceKeepsTheAccessListSetOnTheFile) {
  TempDir dir;
  WriteFile(dir / "course.dat4", "old");
  WriteFile(dir / "plain.dat4", "plain");
  const std::optional<OwnAccessList> plain = AccessListOf(dir / "plain.dat4");
  if (!SetOwnAccessList(dir / "course.dat4"))
    GTEST_SKIP() << "the file system keeps no access lists";
  const std::optional<OwnAccessList> own = AccessListOf(dir / "course.dat4");
  ASSERT_TRUE(own);
  if (!own->isProtected || own == plain) {
    GTEST_SKIP() << "the file system keeps no access list set on a file (Wine makes them up from "
                    "the Linux mode)";
  }

  ASSERT_TRUE(ReplaceFileAtomically(dir / "course.dat4", Bytes("new")));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), "new");
  EXPECT_EQ(AccessListOf(dir / "course.dat4"), own);
  ASSERT_TRUE(ReplaceFileAtomically(dir / "fresh.dat4", Bytes("fresh")));
  EXPECT_EQ(AccessListOf(dir / "fresh.dat4"), plain);
}

// A read-only file is one Windows will not have replaced: the save fails
// with the system's reason, and the file stays as it was.
TEST(Win32Files, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  WriteFile(dir / "course.dat4", "old");
  ASSERT_TRUE(::SetFileAttributesW((dir / "course.dat4").c_str(), FILE_ATTRIBUTE_READONLY));
  const FileResult result = ReplaceFileAtomically(dir / "course.dat4", Bytes("new"));
  EXPECT_EQ(result.failure, win32::SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"course.dat4"});
  // Nor is it moved over.
  WriteFile(dir / "added.dat4", "added");
  EXPECT_FALSE(MoveFileReplacing(dir / "added.dat4", dir / "course.dat4"));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), "old");
  EXPECT_EQ(ReadFile(dir / "added.dat4"), "added");
  ::SetFileAttributesW((dir / "course.dat4").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The file system ignores case; a device never ends; a missing file and a
// missing folder are told apart in the system's words.
TEST(Win32Files, ReadWholeFileIgnoresCaseAndRefusesDevices) {
  TempDir dir;
  WriteFile(dir / "small", "12345");
  using Outcome = WholeFile::Outcome;
  const WholeFileCase cases[] = {
      {dir / "SMALL", 5, Outcome::Read, ""},
      // NUL is no file on a disk.
      {"\\\\.\\NUL", 100, Outcome::NotRegular, "is not a regular file"},
      {dir / "missing", 100, Outcome::Missing,
       "cannot be read: " + win32::SystemErrorText(ERROR_FILE_NOT_FOUND)},
      {dir / "nowhere" / "x", 100, Outcome::Missing,
       "cannot be read: " + win32::SystemErrorText(ERROR_PATH_NOT_FOUND)},
  };
  ExpectWholeFileReads(cases, "12345");
}

TEST(Win32Files, AppendGoesOnWhileAnotherAppenderHasTheFileOpen) {
  TempDir dir;
  EXPECT_TRUE(AppendToFile(dir / "log", "one\n"));
  {
    OwnHandle other(dir / "log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.Valid()) << other.Error();
    EXPECT_TRUE(AppendToFile(dir / "log", "two\n"));
  }
  EXPECT_EQ(ReadFile(dir / "log"), "one\ntwo\n");
}

TEST(Win32Files, CopyGivesAFreshWritableFileOfTheSameBytes) {
  TempDir dir;
  WriteFile(dir / "shipped.ini", "[Langs]\n");
  ASSERT_TRUE(::SetFileAttributesW((dir / "shipped.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CopyFileAtomically(dir / "shipped.ini", dir / "user.ini"));
  EXPECT_EQ(ReadFile(dir / "user.ini"), "[Langs]\n");
  // The user's copy is the user's to write, whatever the shipped file's.
  EXPECT_EQ(::GetFileAttributesW((dir / "user.ini").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(ReplaceFileAtomically(dir / "user.ini", Bytes("[Langs]\nActiveLang=1\n")));
  EXPECT_FALSE(CopyFileAtomically(dir / "missing", dir / "other"));
  EXPECT_FALSE(fs::exists(dir / "other"));
  ::SetFileAttributesW((dir / "shipped.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether a folder takes files is found by making one there, which leaves
// nothing behind. Windows ignores the read-only attribute of a folder for
// writing, so what is tested as unwritable is what really refuses files
// under Wine too: a folder of the system's process table (Wine's Z: is /).
TEST(Win32Files, FolderWritableTellsWhetherAFileCanBeMadeThere) {
  TempDir dir;
  fs::create_directory(dir / "program");
  EXPECT_TRUE(FolderWritable(dir / "program"));
  EXPECT_EQ(Names(dir / "program"), std::vector<std::string>{});
  WriteFile(dir / "file", "");
  EXPECT_FALSE(FolderWritable(dir / "file"));
  EXPECT_FALSE(FolderWritable(dir / "missing"));
  EXPECT_FALSE(FolderWritable(""));

  const fs::path processes = "Z:\\proc\\1";
  if (!DirectoryExists(processes)) GTEST_SKIP() << "no folder that refuses files at hand";
  EXPECT_FALSE(FolderWritable(processes));
}

// Moved over a file whose name differs only by case, the course is the one
// file of that name: the file system may keep either spelling, and the
// resolver names the one it kept (what Add's removal of namesakes relies on).
TEST(Win32Files, MoveOverANamesakeSpeltOtherwiseLeavesOneFile) {
  TempDir dir;
  fs::create_directories(dir / "IN");
  fs::create_directories(dir / "Desktop");
  WriteFile(dir / "IN" / "kurs.dat4", "old");
  WriteFile(dir / "Desktop" / "KURS.dat4", "new");
  ASSERT_TRUE(MoveFileReplacing(dir / "Desktop" / "KURS.dat4", dir / "IN" / "KURS.dat4"));
  const std::vector<std::string> names = Names(dir / "IN");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(NamesEqualIgnoringCase(names[0], "kurs.dat4")) << names[0];
  EXPECT_EQ(ReadFile(dir / "IN" / "kurs.dat4"), "new");
  EXPECT_EQ(ResolveCaseInsensitive(dir / "IN" / "KURS.dat4"), dir / "IN" / PathFromUtf8(names[0]));
}

// Wine's Z: drive is the machine's root: /dev/shm is another file system,
// which a rename cannot reach.
fs::path OtherVolumeFolder(const fs::path& here) {
  const fs::path shm = "Z:\\dev\\shm";
  if (!DirectoryExists(shm) || !FolderWritable(shm)) return {};
  const fs::path probe = shm / ("varnel-probe-" + std::to_string(::GetCurrentProcessId()));
  WriteFile(probe, "");
  const BOOL renamed =
      ::MoveFileExW(probe.c_str(), (here / "probe").c_str(), MOVEFILE_REPLACE_EXISTING);
  const DWORD error = ::GetLastError();
  ::DeleteFileW(probe.c_str());
  ::DeleteFileW((here / "probe").c_str());
  return !renamed && error == ERROR_NOT_SAME_DEVICE ? shm : fs::path();
}

TEST(Win32Files, MoveAcrossVolumesCopies) {
  TempDir dir;
  const fs::path other = OtherVolumeFolder(dir.path());
  if (other.empty()) GTEST_SKIP() << "no second volume at hand";
  const fs::path source = other / PathFromUtf8("varnel-move-" + Utf8Of(dir.path().filename()));
  WriteFile(source, "across");
  WriteFile(dir / "target.dat4", "old");

  const bool moved = MoveFileReplacing(source, dir / "target.dat4");
  const bool sourceLeft = fs::exists(source);
  std::error_code ec;
  fs::remove(source, ec);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(sourceLeft);
  EXPECT_EQ(ReadFile(dir / "target.dat4"), "across");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.dat4"});
}

// A course still being written while Add copies it across volumes: one open
// for writing is not taken at all, and while it is copied no one may write,
// rename or delete it. The target keeps what it had when the move fails.
TEST(Win32Files, MoveAcrossVolumesKeepsTheSourceFromWritersWhileItCopies) {
  TempDir dir;
  const fs::path other = OtherVolumeFolder(dir.path());
  if (other.empty()) GTEST_SKIP() << "no second volume at hand";
  const fs::path source = other / PathFromUtf8("varnel-growing-" + Utf8Of(dir.path().filename()));
  const fs::path target = dir / "target.dat4";
  WriteFile(source, "course");
  WriteFile(target, "old");
  {
    OwnHandle writer(source, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.Valid()) << writer.Error();
    EXPECT_FALSE(MoveFileReplacing(source, target));
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(ReadFile(source), "course");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.dat4"});

  DWORD writeRefused = ERROR_SUCCESS;
  DWORD deleteRefused = ERROR_SUCCESS;
  const bool moved = MoveFileReplacing(source, target, [&] {
    OwnHandle writer(source, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    writeRefused = writer.Valid() ? ERROR_SUCCESS : writer.Error();
    deleteRefused = ::DeleteFileW(source.c_str()) ? ERROR_SUCCESS : ::GetLastError();
  });
  std::error_code ec;
  fs::remove(source, ec);
  EXPECT_EQ(writeRefused, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(deleteRefused, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(moved);
  EXPECT_EQ(ReadFile(target), "course");
}

TEST(Win32Files, DeleteTakesANameSpeltOtherwise) {
  TempDir dir;
  WriteFile(dir / "x.dat4", "x");
  EXPECT_TRUE(DeleteFile(dir / "X.DAT4"));
  EXPECT_FALSE(fs::exists(dir / "x.dat4"));
}

TEST(Win32Files, LockedInputFileIgnoresCaseAndRefusesDevices) {
  TempDir dir;
  WriteFile(dir / "file", "contents");
  const OpeningCase cases[] = {{dir / "FILE", LockedInputFile::Opening::Open, 8}};
  ExpectOpenings(cases);
  // A device is no course: not opened, whether Windows reports it there or
  // not.
  LockedInputFile device("\\\\.\\NUL");
  EXPECT_NE(device.GetOpening(), LockedInputFile::Opening::Open);
  EXPECT_EQ(device.Size(), 0u);
}

// While a course is read under the lock, others may read it but not write,
// rename or delete it, and no other LockedInputFile gets it (the header's
// exclusive lock). Once the object is gone all of it is allowed again.
TEST(Win32Files, LockedInputFileDeniesWritingAndDeletionAndOtherLockers) {
  TempDir dir;
  std::string contents;
  for (int i = 0; i < 70000; ++i) contents += static_cast<char>('a' + i % 26);
  const fs::path course = dir / "Курс.dat4";
  WriteFile(course, contents);
  for (std::size_t piece : {std::size_t{1} << 16, std::size_t{7}}) {
    SCOPED_TRACE(piece);
    LockedInputFile file(course);
    ASSERT_EQ(file.GetOpening(), LockedInputFile::Opening::Open);
    EXPECT_EQ(file.Size(), contents.size());

    {
      OwnHandle writer(course, GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      EXPECT_FALSE(writer.Valid());
      EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_FALSE(::DeleteFileW(course.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(ReplaceFileAtomically(course, Bytes("lost")));
    EXPECT_FALSE(LockedInputFile(course).GetOpening() == LockedInputFile::Opening::Open);
    EXPECT_EQ(LockedInputFile(course).GetOpening(), LockedInputFile::Opening::Unopenable);
    {
      // A plain reader still reads all of it.
      OwnHandle reader(course, GENERIC_READ, FILE_SHARE_READ);
      EXPECT_TRUE(reader.Valid()) << reader.Error();
      EXPECT_EQ(ReadWholeFile(course, contents.size()).bytes, contents);
    }
    EXPECT_EQ(ReadInPieces(file, piece), contents);
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Курс.dat4"});
  {
    OwnHandle writer(course, GENERIC_WRITE, FILE_SHARE_READ);
    EXPECT_TRUE(writer.Valid()) << writer.Error();
  }
  EXPECT_EQ(LockedInputFile(course).GetOpening(), LockedInputFile::Opening::Open);
  EXPECT_TRUE(ReplaceFileAtomically(course, Bytes("saved")));
  EXPECT_EQ(ReadFile(course), "saved");
}

// A course someone has open for writing is refused, as a lock held
// elsewhere refuses it on Linux.
TEST(Win32Files, LockedInputFileRefusesAFileOpenForWritingElsewhere) {
  TempDir dir;
  WriteFile(dir / "c.dat4", "course");
  {
    OwnHandle writer(dir / "c.dat4", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Valid()) << writer.Error();
    LockedInputFile refused(dir / "c.dat4");
    EXPECT_EQ(refused.GetOpening(), LockedInputFile::Opening::Unopenable);
    EXPECT_EQ(refused.Size(), 0u);
  }
  {
    // One opened to be read and shared with no one refuses it too.
    OwnHandle reader(dir / "c.dat4", GENERIC_READ, 0);
    ASSERT_TRUE(reader.Valid()) << reader.Error();
    EXPECT_EQ(LockedInputFile(dir / "c.dat4").GetOpening(), LockedInputFile::Opening::Unopenable);
  }
  EXPECT_EQ(LockedInputFile(dir / "c.dat4").GetOpening(), LockedInputFile::Opening::Open);
}

// The file system's own matching: the entry it opens for a name, spelt as
// it keeps it.
TEST(Win32Files, EntryNamesAreTheFileSystemsOwn) {
  TempDir dir;
  fs::create_directory(dir / "IN");
  WriteFile(dir / "IN" / u8"Курс.DAT4", "x");
  EXPECT_EQ(EntryNameIgnoringCase(dir.path(), "in"), fs::path("IN"));
  EXPECT_EQ(EntryNameIgnoringCase(dir.path(), "IN"), fs::path("IN"));
  EXPECT_EQ(EntryNameIgnoringCase(dir / "IN", PathFromUtf8("курс.dat4")),
            PathFromUtf8("Курс.DAT4"));
  EXPECT_EQ(EntryNameIgnoringCase(dir.path(), "missing"), std::nullopt);
  // A pattern is no name: it would pick whichever file matched first.
  EXPECT_EQ(EntryNameIgnoringCase(dir / "IN", "*.dat4"), std::nullopt);
  EXPECT_EQ(EntryNameIgnoringCase(dir / "IN", "?????.dat4"), std::nullopt);
  EXPECT_EQ(ResolveCaseInsensitive(dir / "in" / u8"КУРС.dat4"), dir / "IN" / u8"Курс.DAT4");
}

}  // namespace
}  // namespace varnel::tests
