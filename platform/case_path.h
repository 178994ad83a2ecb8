#pragma once
// File names compared without regard to case, as on the original platform:
// "in", "IN" and "In" name one folder, and a listing for "*.dat4" also yields
// "X.DAT4". Case is folded the Windows-1251 way for names that are valid in
// it, and by ASCII rules otherwise. Where the file system itself ignores case
// (Windows), resolving a name is left to it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

namespace fs = std::filesystem;

// Resolves `path` component by component: each component is replaced by the
// name of the entry of its folder that it denotes without regard to case
// (EntryNameIgnoringCase). Components from the first one that matches nothing
// on are kept as spelt, so the result names where a new file or folder would
// go.
fs::path ResolveCaseInsensitive(const fs::path& path);

// The backend's part of the resolution: the name, as the file system spells
// it, of the entry of `folder` (the current folder when empty) that `name`
// denotes without regard to case; nullopt when there is none. On Linux an
// entry spelt exactly so wins (a dangling symbolic link too), else the first
// entry the folder lists whose name equals it by NamesEqualIgnoringCase. On
// Windows the file system ignores case itself: the entry is the one it opens
// for that name, never another found by scanning the folder.
std::optional<fs::path> EntryNameIgnoringCase(const fs::path& folder, const fs::path& name);

// True when two file names are equal without regard to case.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

struct FolderEntry {
  std::string name;  // the name as the file system spells it
  bool isDirectory = false;
};

// Lists the folder (resolved case-insensitively) for a pattern of the form
// "*" + suffix, such as "*.dat4", matching the suffix without regard to case.
// Hidden files are included. Entries come in the order the file system lists
// them. A missing folder lists nothing.
std::vector<FolderEntry> ListFolder(const fs::path& folder, std::string_view pattern);

}  // namespace varnel::platform
