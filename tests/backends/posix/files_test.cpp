// The POSIX files: what links, modes, FIFOs, file systems, users and flock
// add to what every system's files promise (tests/support/files_contract_test.cpp).

#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using platform::CopyFileAtomically;
using platform::DirectoryExists;
using platform::FileExists;
using platform::FolderWritable;
using platform::LockedInputFile;
using platform::MoveFileReplacing;
using platform::ReplaceFileAtomically;
using platform::WholeFile;
namespace fs = std::filesystem;

namespace {

// Keeps the permission, set-id and sticky bits and drops the file type. stat follows links, so for
// a link this is the target's mode.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Whether `folder` exists on another file system than `here`.
bool OnAnotherFileSystem(const fs::path& folder, const fs::path& here) {
  struct stat a {
  }, b{};
  return ::stat(folder.c_str(), &a) == 0 && ::stat(here.c_str(), &b) == 0 && a.st_dev != b.st_dev;
}

// Links count as what they lead to; one that leads nowhere is nothing.
TEST(Files, ExistenceThroughLinks) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "to-file");
  fs::create_directory_symlink(dir / "folder", dir / "to-folder");
  fs::create_symlink(dir / "missing", dir / "dangling");

  struct Case {
    std::string_view name;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"to-file", true, false},
      {"to-folder", false, true},
      {"dangling", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(dir / c.name), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(dir / c.name), c.folder) << c.name;
  }
}

TEST(Files, ReplaceCreatesNewFileWithDefaultPermissions) {
  TempDir dir;
  // umask can only be read by setting it, so the old value is put back at once. The mask belongs
  // to the whole process.
  const mode_t mask = ::umask(022);
  ::umask(mask);

  ASSERT_TRUE(ReplaceFileAtomically(dir / "new.dat4", Bytes("hello")));
  EXPECT_EQ(ReadFile(dir / "new.dat4"), "hello");
  // The mode an ordinary newly created file would get: with a mask of 022 this is 0644.
  EXPECT_EQ(ModeOf(dir / "new.dat4"), 0666 & ~mask);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"new.dat4"});

  // Empty contents are valid and give an empty file, not a failure.
  ASSERT_TRUE(ReplaceFileAtomically(dir / "empty", Bytes("")));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
}

TEST(Files, ReplaceKeepsPermissionsAndWritesThroughLinks) {
  TempDir dir;
  WriteFile(dir / "course.dat4", "old contents");
  // Differs from the 0644 that a new file gets under the common mask 022, so losing the old mode
  // would be noticed.
  fs::permissions(dir / "course.dat4", fs::perms(0640));

  ASSERT_TRUE(ReplaceFileAtomically(dir / "course.dat4", Bytes("new")));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), "new");
  EXPECT_EQ(ModeOf(dir / "course.dat4"), 0640u);

  // The link text is relative and is resolved from the link's own folder, not from the working
  // directory.
  fs::create_symlink("course.dat4", dir / "link.dat4");
  ASSERT_TRUE(ReplaceFileAtomically(dir / "link.dat4", Bytes("through the link")));
  // Renaming a new file over the link would destroy the link and leave course.dat4 with its old
  // contents; this and the next check rule that out.
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat4"));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), "through the link");
}

TEST(Files, ReplaceRefusesFoldersAndMissingFolders) {
  TempDir dir;
  fs::create_directory(dir / "IN");
  EXPECT_FALSE(ReplaceFileAtomically(dir / "IN", Bytes("x")));
  EXPECT_TRUE(DirectoryExists(dir / "IN"));
  // A missing parent folder is an error and is not created on the way.
  EXPECT_FALSE(ReplaceFileAtomically(dir / "nowhere" / "x.dat4", Bytes("x")));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"IN"});
}

// A write that fails says why, in the system's words.
TEST(Files, AFailedReplaceGivesTheSystemsReason) {
  TempDir dir;
  EXPECT_EQ(ReplaceFileAtomically(dir / "nowhere" / "x.dat4", Bytes("x")).failure,
            "No such file or directory");
  EXPECT_EQ(ReplaceFileAtomically(dir / "a", Bytes("x"), FailAfter(0)).failure,
            "the data could not be written");
  EXPECT_TRUE(ReplaceFileAtomically(dir / "a", Bytes("x")).failure.empty());
}

// A FIFO would block a reader, a device never end.
TEST(Files, ReadWholeFileRefusesFifosAndDevices) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/urandom", dir / "random");
  using Outcome = WholeFile::Outcome;
  const WholeFileCase cases[] = {
      {dir / "fifo", 100, Outcome::NotRegular, "is not a regular file"},
      {dir / "random", 100, Outcome::NotRegular, "is not a regular file"},
      {dir / "missing", 100, Outcome::Missing, "cannot be read: No such file or directory"},
  };
  ExpectWholeFileReads(cases, "");
}

TEST(Files, CopyGivesAFreshFileOfTheSameBytes) {
  TempDir dir;
  WriteFile(dir / "shipped.ini", "[Langs]\n");
  ::chmod((dir / "shipped.ini").c_str(), 0444);
  ASSERT_TRUE(CopyFileAtomically(dir / "shipped.ini", dir / "user.ini"));
  EXPECT_EQ(ReadFile(dir / "user.ini"), "[Langs]\n");
  // The user's copy is the user's to write, whatever the shipped file's mode.
  EXPECT_NE(ModeOf(dir / "user.ini") & S_IWUSR, 0u);
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(CopyFileAtomically(dir / "missing", dir / "other"));
  EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(Files, AFolderMadeReadOnlyIsNotWritableEvenToRoot) {
  TempDir dir;
  fs::create_directory(dir / "program");
  EXPECT_TRUE(FolderWritable(dir / "program"));
  ::chmod((dir / "program").c_str(), 0555);
  // Root passes the kernel's own permission check on a 0555 folder, so under root this holds only
  // if the mode bits are looked at as well.
  EXPECT_FALSE(FolderWritable(dir / "program"));
  ::chmod((dir / "program").c_str(), 0755);
  WriteFile(dir / "file", "");
  EXPECT_FALSE(FolderWritable(dir / "file"));
  EXPECT_FALSE(FolderWritable(dir / "missing"));
}

TEST(Files, MoveAcrossFileSystemsCopies) {
  TempDir dir;
  const fs::path shm = "/dev/shm";
  if (!OnAnotherFileSystem(shm, dir.path())) GTEST_SKIP() << "no second file system at hand";
  const fs::path source = shm / ("varnel-move-" + dir.path().filename().string());
  WriteFile(source, "across");
  fs::permissions(source, fs::perms(0600));
  WriteFile(dir / "target.dat4", "old");

  const bool moved = MoveFileReplacing(source, dir / "target.dat4");
  const bool sourceLeft = fs::exists(source);
  std::error_code ec;
  fs::remove(source, ec);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(sourceLeft);
  EXPECT_EQ(ReadFile(dir / "target.dat4"), "across");
  EXPECT_EQ(ModeOf(dir / "target.dat4"), 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.dat4"});
}

// A course still being written while Add copies it across file systems (onto
// a stick, say) stays whole where it is, and the move fails: the target keeps
// what it had and no copy is left behind.
TEST(Files, MoveAcrossFileSystemsLeavesASourceThatChangedWhileCopied) {
  TempDir dir;
  const fs::path shm = "/dev/shm";
  if (!OnAnotherFileSystem(shm, dir.path())) GTEST_SKIP() << "no second file system at hand";
  const fs::path source = shm / ("varnel-growing-" + dir.path().filename().string());
  const fs::path target = dir / "target.dat4";
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    std::string sourceAfter;
  } cases[] = {
      {"written on", [&] { std::ofstream(source, std::ios::app) << " and more"; },
       "course and more"},
      {"rewritten, same size",
       [&] {
         std::ofstream(source) << "COURSE";
         ::utimensat(AT_FDCWD, source.c_str(), nullptr, 0);
       },
       "COURSE"},
      {"replaced by another file",
       [&] {
         WriteFile(fs::path(source.string() + ".new"), "course");
         fs::rename(source.string() + ".new", source);
       },
       "course"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(source, "course");
    // A modification time in the past, so that a rewrite shows in it.
    const timespec past[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, source.c_str(), past, 0);
    WriteFile(target, "old");
    const bool moved = MoveFileReplacing(source, target, c.meanwhile);
    const std::string left = fs::exists(source) ? ReadFile(source) : "(gone)";
    std::error_code ec;
    fs::remove(source, ec);
    EXPECT_FALSE(moved);
    EXPECT_EQ(left, c.sourceAfter);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.dat4"});
  }
}

// A source on another file system that the mover may read but not remove
// (another user's file in a sticky folder such as /dev/shm): the course
// arrives, the move counts as done, and the source stays.
TEST(Files, MoveAcrossFileSystemsLeavesAnUnremovableSource) {
  TempDir dir;
  const fs::path shm = "/dev/shm";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (!OnAnotherFileSystem(shm, dir.path()) || (ModeOf(shm) & S_ISVTX) == 0) {
    GTEST_SKIP() << "no sticky folder on a second file system at hand";
  }
  const fs::path source = shm / ("varnel-keep-" + dir.path().filename().string());
  WriteFile(source, "across");
  fs::permissions(source, fs::perms(0644));
  fs::permissions(dir.path(), fs::perms(0777));
  const fs::path target = dir / "target.dat4";

  const pid_t child = ::fork();
  if (child == 0) {
    // Another user: may read the source and write the target's folder only.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(MoveFileReplacing(source, target) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const bool sourceLeft = fs::exists(source);
  std::error_code ec;
  fs::remove(source, ec);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the move was reported as failed";
  EXPECT_TRUE(sourceLeft);
  EXPECT_EQ(ReadFile(target), "across");
}

TEST(Files, LockedInputFileOpensThroughLinksAndRefusesTheUnreadable) {
  TempDir dir;
  WriteFile(dir / "file", "contents");
  fs::create_symlink(dir / "file", dir / "to-file");
  WriteFile(dir / "unreadable", "x");
  fs::permissions(dir / "unreadable", fs::perms::none);
  const bool root = ::geteuid() == 0;  // root opens it all the same

  using Opening = LockedInputFile::Opening;
  const OpeningCase cases[] = {
      {dir / "to-file", Opening::Open, 8},
      {dir / "unreadable", root ? Opening::Open : Opening::Unopenable, root ? 1u : 0u},
  };
  ExpectOpenings(cases);
}

TEST(Files, LockedInputFileReadsInPiecesUnderAnExclusiveLock) {
  TempDir dir;
  std::string contents;
  // At 70000 bytes the contents exceed the larger piece of 65536, so even that run needs more than
  // one read. Neither piece size is a multiple of 26, so a repeated or skipped piece would shift
  // the letters and show.
  for (int i = 0; i < 70000; ++i) contents += static_cast<char>('a' + i % 26);
  WriteFile(dir / "c.dat4", contents);
  for (std::size_t piece : {std::size_t{1} << 16, std::size_t{7}}) {
    SCOPED_TRACE(piece);
    LockedInputFile file(dir / "c.dat4");
    ASSERT_EQ(file.GetOpening(), LockedInputFile::Opening::Open);
    EXPECT_EQ(file.Size(), contents.size());

    // Held: no one else gets the file, not even for shared reading.
    const int other = ::open((dir / "c.dat4").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // flock ties a lock to the opening of the file, not to the process, so a second open in the
    // same process conflicts just as another program would. LOCK_NB makes it fail at once instead
    // of waiting.
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(ReadInPieces(file, piece), contents);
    ::close(other);
  }
  // Gone with its object.
  const int after = ::open((dir / "c.dat4").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(after, 0);
  // Succeeds because the object of the last turn was destroyed at the end of the loop body, which
  // released its lock.
  EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);

  // A lock held elsewhere refuses the file.
  LockedInputFile refused(dir / "c.dat4");
  EXPECT_EQ(refused.GetOpening(), LockedInputFile::Opening::Unopenable);
  EXPECT_EQ(refused.Size(), 0u);
  ::close(after);
  // Closing the descriptor released the lock. The refused object still exists at this point, so
  // this also shows that it holds no lock.
  EXPECT_EQ(LockedInputFile(dir / "c.dat4").GetOpening(), LockedInputFile::Opening::Open);
}

}  // namespace
}  // namespace varnel::tests