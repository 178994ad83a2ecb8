#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace varnel::tests {

class TempDir {
 public:
  TempDir() {
    // The process id separates tests running in parallel, the counter several folders within one
    // process.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("varnel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a folder left by an earlier run may carry this name.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the process.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // `name` is UTF-8, as the program's text (path(std::string) would read it
  // in the ANSI code page on Windows).
  std::filesystem::path operator/(std::string_view name) const {
    return m_path / std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size());
  }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string s = ReadFile(path);
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace varnel::tests