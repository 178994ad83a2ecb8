// What platform/files.h promises on every system, compiled into each
// backend's test executable; what differs by system (links, modes and
// FIFOs; case, access lists and sharing) stays in the backend's own test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/file_checks.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

// Each row asks both questions of one name, so an entry of the wrong kind must answer false just
// as a missing one does: "folder" exists, yet it is no file.
TEST(FilesContract, ExistenceByKind) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  struct Case {
    std::string_view name;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"file", true, false},
      {"folder", false, true},
      {"missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(dir / c.name), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(dir / c.name), c.folder) << c.name;
  }
  // An empty path names nothing; it must not be taken for the current folder.
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
}

TEST(FilesContract, ForceDirectories) {
  TempDir dir;
  EXPECT_TRUE(ForceDirectories(dir / "a" / "b" / "c"));
  EXPECT_TRUE(DirectoryExists(dir / "a" / "b" / "c"));
  // Success means the folder is there afterwards, not that this call made it.
  EXPECT_TRUE(ForceDirectories(dir / "a"));  // already there

  WriteFile(dir / "plain", "x");
  // A regular file stands where a parent folder is needed, so nothing can be made below it.
  EXPECT_FALSE(ForceDirectories(dir / "plain" / "sub"));
  EXPECT_FALSE(ForceDirectories(""));
}

TEST(FilesContract, FailedReplaceLeavesOldFileAndNoTemporary) {
  TempDir dir;
  // Old and new contents have the same length but different letters, so a half-done replace shows
  // in the bytes even where the size would not give it away.
  const std::string original(1000, 'o');
  WriteFile(dir / "course.dat4", original);
  const std::string replacement(1000, 'n');
  // FailAfter(500) hands on 500 of the 1000 bytes and then returns false, so the failure comes
  // with part of the data already written.
  EXPECT_EQ(ReplaceFileAtomically(dir / "course.dat4", Bytes(replacement), FailAfter(500)).failure,
            "the data could not be written");
  // Here no old file exists. The failed call must not leave a partial fresh.dat4 behind, which the
  // folder listing below checks along with leftover temporaries.
  EXPECT_FALSE(ReplaceFileAtomically(dir / "fresh.dat4", Bytes(replacement), FailAfter(500)));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), original);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"course.dat4"});

  // The failing writer was for those calls only.
  EXPECT_TRUE(ReplaceFileAtomically(dir / "course.dat4", Bytes(replacement)));
  EXPECT_EQ(ReadFile(dir / "course.dat4"), replacement);
}

TEST(FilesContract, ReplaceWritesThroughTheWriterGiven) {
  TempDir dir;
  WriteFile(dir / "course.dat4", "old contents");
  const std::string replacement = "new contents, in three pieces";
  int pieces = 0;
  const ContentWriter inPieces = [&](std::span<const std::uint8_t> data, const FileWrite& write) {
    // The 29 bytes go out as 10, 10 and 9, at offsets 0, 10 and 20. The min keeps the last subspan
    // within the data, and a failed write ends the writer with false.
    for (std::size_t at = 0; at < data.size(); at += 10) {
      ++pieces;
      if (!write(data.subspan(at, std::min<std::size_t>(10, data.size() - at)))) return false;
    }
    return true;
  };
  ASSERT_TRUE(ReplaceFileAtomically(dir / "course.dat4", Bytes(replacement), inPieces));
  // Three also shows that the writer ran once; a second run over the data would have counted to
  // six.
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(ReadFile(dir / "course.dat4"), replacement);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"course.dat4"});
}

// Read whole only when it is a regular file within the limit; what else each
// system has that is no file on a disk is in its own test.
TEST(FilesContract, ReadWholeFileTakesOnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  WriteFile(dir / "small", "12345");
  fs::create_directory(dir / "folder");
  using Outcome = WholeFile::Outcome;
  // The limit is inclusive: five bytes pass a limit of 5 and fail one of 4. The folder gets a
  // roomy 100, so its kind and not its size must be the reason for refusal.
  const WholeFileCase cases[] = {
      {dir / "small", 5, Outcome::Read, ""},
      {dir / "small", 4, Outcome::TooLarge, "is larger than 4 bytes"},
      {dir / "folder", 100, Outcome::NotRegular, "is not a regular file"},
  };
  ExpectWholeFileReads(cases, "12345");
}

TEST(FilesContract, AppendMakesTheFileThenAddsAtItsEnd) {
  TempDir dir;
  EXPECT_TRUE(AppendToFile(dir / "log", "one\n"));
  EXPECT_TRUE(AppendToFile(dir / "log", "two\n"));
  EXPECT_EQ(ReadFile(dir / "log"), "one\ntwo\n");
  // Nothing is made where it cannot be.
  EXPECT_FALSE(AppendToFile(dir / "nowhere" / "log", "x"));
  // A folder already holds this name, so there is no file to append to.
  fs::create_directory(dir / "IN");
  EXPECT_FALSE(AppendToFile(dir / "IN", "x"));
  // The failed append must not have made the missing parent folder on its way.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(FilesContract, MoveRenamesAndReplaces) {
  TempDir dir;
  WriteFile(dir / "a.dat4", "first");
  ASSERT_TRUE(MoveFileReplacing(dir / "a.dat4", dir / "b.dat4"));
  EXPECT_FALSE(fs::exists(dir / "a.dat4"));
  EXPECT_EQ(ReadFile(dir / "b.dat4"), "first");

  // The target now exists: its "first" must give way to "second", and the source name must be
  // gone.
  WriteFile(dir / "c.dat4", "second");
  ASSERT_TRUE(MoveFileReplacing(dir / "c.dat4", dir / "b.dat4"));
  EXPECT_FALSE(fs::exists(dir / "c.dat4"));
  EXPECT_EQ(ReadFile(dir / "b.dat4"), "second");

  EXPECT_FALSE(MoveFileReplacing(dir / "missing", dir / "d.dat4"));
  fs::create_directory(dir / "folder");
  // Folders are refused even though the target name is free, and the folder must stay where it
  // was.
  EXPECT_FALSE(MoveFileReplacing(dir / "folder", dir / "moved"));
  EXPECT_TRUE(DirectoryExists(dir / "folder"));
}

TEST(FilesContract, DeleteOnlyFiles) {
  TempDir dir;
  WriteFile(dir / "x.dat4", "x");
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(DeleteFile(dir / "x.dat4"));
  EXPECT_FALSE(fs::exists(dir / "x.dat4"));
  // Deleting a file that is already gone counts as failure, not as success.
  EXPECT_FALSE(DeleteFile(dir / "x.dat4"));
  // The folder is empty, so a call such as fs::remove would take it; DeleteFile must refuse by
  // kind.
  EXPECT_FALSE(DeleteFile(dir / "folder"));
  EXPECT_FALSE(DeleteFile(""));
  EXPECT_TRUE(DirectoryExists(dir / "folder"));
}

TEST(FilesContract, LockedInputFileOpeningByKind) {
  TempDir dir;
  WriteFile(dir / "file", "contents");
  fs::create_directory(dir / "folder");
  using Opening = LockedInputFile::Opening;
  // Only the regular file opens, with the 8 bytes of "contents" as its size. A folder and an empty
  // path report Missing with size 0, the same as a name that does not exist.
  const OpeningCase cases[] = {
      {dir / "file", Opening::Open, 8},
      {dir / "folder", Opening::Missing, 0},
      {dir / "missing", Opening::Missing, 0},
      {fs::path(), Opening::Missing, 0},
  };
  ExpectOpenings(cases);
}

}  // namespace
}  // namespace varnel::tests
