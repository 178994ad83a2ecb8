#include "platform/case_path.h"

#include <optional>
#include <system_error>

#include "platform/path_text.h"
#include "platform/text_codec.h"

namespace varnel::platform {

namespace {

// A name prepared for comparison. Names that the code page can hold are
// compared the way the original platform did, in Windows-1251 upper case;
// any other name (not UTF-8, or with characters beyond the code page) only by
// its ASCII letters.
struct FoldedName {
  std::string text;
  bool cp1251 = false;
};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

FoldedName Fold(std::string_view name) {
  if (std::optional<std::string> ansi = Utf8ToCp1251(name)) {
    return {AnsiUpperCase(*ansi), true};
  }
  return {AsciiUpperCase(name), false};
}

bool HasSuffixIgnoringCase(std::string_view name, std::string_view suffix) {
  const FoldedName n = Fold(name);
  const FoldedName s = Fold(suffix);
  // Both in the code page: compare characters. Otherwise compare bytes with
  // ASCII folding, which can never pair a non-ASCII character with another.
  if (n.cp1251 && s.cp1251) return n.text.ends_with(s.text);
  return AsciiUpperCase(name).ends_with(AsciiUpperCase(suffix));
}

}  // namespace

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  const FoldedName fa = Fold(a);
  const FoldedName fb = Fold(b);
  if (fa.cp1251 && fb.cp1251) return fa.text == fb.text;
  return AsciiUpperCase(a) == AsciiUpperCase(b);
}

fs::path ResolveCaseInsensitive(const fs::path& path) {
  fs::path result = path.root_path();
  bool searching = true;
  for (const fs::path& component : path.relative_path()) {
    if (searching && !component.empty() && component != "." && component != "..") {
      if (const auto found = EntryNameIgnoringCase(result, component)) {
        result /= *found;
        continue;
      }
      // Nothing below a missing component can exist either.
      searching = false;
    }
    result /= component;
  }
  return result;
}

std::vector<FolderEntry> ListFolder(const fs::path& folder, std::string_view pattern) {
  std::vector<FolderEntry> entries;
  const bool wildcard = pattern.starts_with('*');
  const std::string_view suffix = wildcard ? pattern.substr(1) : pattern;

  std::error_code ec;
  const fs::path resolved = ResolveCaseInsensitive(folder);
  fs::directory_iterator it(resolved.empty() ? fs::path(".") : resolved, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = Utf8Of(it->path().filename());
    const bool matches =
        wildcard ? HasSuffixIgnoringCase(name, suffix) : NamesEqualIgnoringCase(name, suffix);
    if (!matches) continue;
    std::error_code typeError;
    const bool isDirectory = it->is_directory(typeError);
    entries.push_back({std::move(name), isDirectory && !typeError});
  }
  return entries;
}

}  // namespace varnel::platform
