/*
 * Writes the owning process's number into each temporary file's name and reads it back to find
 * leftovers. The sweep deletes a file only when its name parses and that process is gone. Builder
 * and parser must therefore change together.
 */
#include "platform/temp_files.h"

#include <charconv>
#include <system_error>

#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process.h"

namespace varnel::platform {

namespace {

// Keeps the names inside NAME_MAX whatever the target's name.
constexpr std::size_t kMaxStem = 200;
constexpr std::string_view kSuffix = ".tmp";

// The whole text must be digits: "12x", a sign or a value past 64 bits gives nullopt.
std::optional<std::uint64_t> Number(std::string_view digits) {
  std::uint64_t value = 0;
  if (digits.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string TempFileName(std::string_view targetName, std::uint64_t process, unsigned counter) {
  // At most 1 + 200 + 1 + 20 + 1 + 10 + 4 = 237 bytes.
  return "." + std::string(targetName.substr(0, kMaxStem)) + "." + std::to_string(process) + "-" +
         std::to_string(counter) + std::string(kSuffix);
}

std::optional<std::uint64_t> TempFileProcess(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  // The last dot counts, since the target's name may hold dots: ".a.ini.12-3" gives "12-3".
  const std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  const std::string_view tag = name.substr(dot + 1);  // PID-N
  const std::size_t dash = tag.find('-');
  if (dash == std::string_view::npos || !Number(tag.substr(dash + 1))) return std::nullopt;
  return Number(tag.substr(0, dash));
}

int RemoveLeftoverTempFiles(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::optional<std::uint64_t> process = TempFileProcess(Utf8Of(it->path().filename()));
    // is_regular_file follows links, so links need their own test.
    if (!process || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (ProcessRunning(*process)) continue;
    if (DeleteFile(it->path())) ++removed;
  }
  return removed;
}

}  // namespace varnel::platform
