#pragma once
// A Windows resource library (a PE file) opened as data: its resources are
// read from the file's bytes and none of its code is ever run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::platform {

// A library that cannot be opened, or a resource that cannot be read because
// the file is damaged. The message names the file and what is wrong.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ResourceModule {
 public:
  // Files above this size (far above any real library of skin pictures) are
  // refused rather than read.
  static constexpr std::uint64_t kMaxFileSize = 16ull << 20;
  // A resource larger than this is taken for a damaged entry.
  static constexpr std::uint64_t kMaxResourceSize = 16ull << 20;

  // Reads the whole file and checks its headers and section table. Throws
  // ResourceError when the file is missing, not a regular file, unreadable,
  // too large or not a PE file.
  static std::unique_ptr<ResourceModule> Open(const std::filesystem::path& path);
  // The same over bytes already in memory; `name` stands for the file in
  // messages.
  static std::unique_ptr<ResourceModule> OpenFromBytes(std::vector<std::uint8_t> bytes,
                                                       std::string name = "<memory>");

  virtual ~ResourceModule() = default;

  // The bytes of the raw-data (RCDATA) resource with this number, in its first
  // language. Empty optional when the library has no such resource (numbers
  // outside 1..65535 never exist). Throws ResourceError when the entry is
  // damaged.
  virtual std::optional<std::vector<std::uint8_t>> RcData(int id) const = 0;
};

}  // namespace varnel::platform
