#pragma once
// What the tests of platform/files.h take on every system: bytes from text,
// a folder's names, writers that fail part way, and the table runners of the
// whole-file reads and the locked openings, whose rows differ by system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/path_text.h"

namespace varnel::tests {

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The folder's names, as UTF-8, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(platform::Utf8Of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the first `bytes` of the contents, then fails as a full disk would.
inline platform::ContentWriter FailAfter(std::size_t bytes) {
  return [bytes](std::span<const std::uint8_t> data, const platform::FileWrite& write) {
    write(data.first(std::min(bytes, data.size())));
    return false;
  };
}

// Everything a LockedInputFile hands out, read in pieces of `piece` bytes.
inline std::string ReadInPieces(platform::LockedInputFile& file, std::size_t piece) {
  std::string text;
  std::vector<std::uint8_t> buffer(piece);
  while (const std::size_t n = file.ReadSome(buffer.data(), buffer.size())) {
    EXPECT_LE(n, piece);
    text.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  return text;
}

struct WholeFileCase {
  std::filesystem::path path;
  std::uint64_t limit;
  platform::WholeFile::Outcome outcome;
  std::string failure;
};

// Reads each file whole: what is read is `contents`, what is not gives
// nothing and its reason.
inline void ExpectWholeFileReads(std::span<const WholeFileCase> cases, std::string_view contents) {
  for (const WholeFileCase& c : cases) {
    SCOPED_TRACE(platform::Utf8Of(c.path) + " within " + std::to_string(c.limit));
    const platform::WholeFile file = platform::ReadWholeFile(c.path, c.limit);
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.failure, c.failure);
    EXPECT_EQ(file.bytes, c.outcome == platform::WholeFile::Outcome::Read ? contents : "");
  }
}

struct OpeningCase {
  std::filesystem::path path;
  platform::LockedInputFile::Opening status;
  std::uint64_t size;
};

// Opens each under the lock; one that is not open reads nothing.
inline void ExpectOpenings(std::span<const OpeningCase> cases) {
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(platform::Utf8Of(c.path));
    platform::LockedInputFile file(c.path);
    EXPECT_EQ(file.GetOpening(), c.status);
    EXPECT_EQ(file.Size(), c.size);
    if (c.status != platform::LockedInputFile::Opening::Open) {
      std::uint8_t byte = 0;
      EXPECT_EQ(file.ReadSome(&byte, 1), 0u);
    }
  }
}

}  // namespace varnel::tests
