#pragma once
// File names compared without regard to case, as on the original platform:
// "in", "IN" and "In" name one folder, and a listing for "*.dat4" also yields
// "X.DAT4". Case is folded the Windows-1251 way for names that are valid in
// it, and by ASCII rules otherwise.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

namespace fs = std::filesystem;

// Resolves `path` component by component: each component that does not exist
// as spelt is replaced by an existing entry of its folder whose name equals it
// without regard to case (the first one the folder lists). Components from the
// first one that matches nothing on are kept as spelt, so the result names
// where a new file or folder would go.
fs::path ResolveCaseInsensitive(const fs::path& path);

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
