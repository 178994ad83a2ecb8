/*
 * Text work shared by file dialogs: it cuts a filter string into pairs, rewrites globs and
 * completes a chosen name. FileFilters returns patterns as written, so a dialog that minds case
 * has to pass each through CaseBlindPattern itself. Nothing here touches the disk or keeps state.
 */
#include "platform/file_chooser.h"

#include <utility>

namespace varnel::platform {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    // Without a separator left, `at` is npos and substr takes the rest, so even an empty text
    // yields one empty part.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<FileFilter> FileFilters(std::string_view filter) {
  std::vector<FileFilter> filters;
  if (filter.empty()) return filters;
  const std::vector<std::string_view> parts = Split(filter, '|');
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter pair{std::string(parts[i]), {}};
    for (const std::string_view pattern : Split(parts[i + 1], ';')) {
      pair.patterns.emplace_back(pattern);
    }
    filters.push_back(std::move(pair));
  }
  return filters;
}

std::string CaseBlindPattern(std::string_view pattern) {
  // Inside brackets a letter is already one of a set; the set is not ours to
  // widen.
  if (pattern.find('[') != std::string_view::npos) return std::string(pattern);
  std::string blind;
  for (const char c : pattern) {
    if (!IsAsciiLetter(c)) {
      blind += c;
      continue;
    }
    // ASCII cases differ only in bit 0x20: 'D' (0x44) becomes 'd' (0x64), and clearing the bit
    // gives 'D' again.
    const char lower = static_cast<char>(c | 0x20);
    blind += '[';
    blind += lower;
    blind += static_cast<char>(lower & ~0x20);
    blind += ']';
  }
  return blind;
}

std::filesystem::path WithDefaultExtension(std::filesystem::path chosen,
                                           const FileChooserRequest& request) {
  // "notes." counts as having an extension and stays; ".notes" has none and gains one.
  if (!chosen.has_extension() && !request.defaultExtension.empty()) {
    chosen += "." + request.defaultExtension;
  }
  return chosen;
}

}  // namespace varnel::platform
