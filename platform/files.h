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

namespace testing {
// Test seam: makes the next ReplaceFileAtomically calls fail after writing
// this many bytes of the temporary file (a negative value switches it off).
void FailAtomicWritesAfter(std::int64_t bytes);
}  // namespace testing

}  // namespace varnel::platform
