#pragma once
// Private-profile ini files with the semantics of the original platform's
// services: section and key names compared without regard to case, the value
// is what follows the first "=" of its line, writing a key creates the file and
// the section when they are missing.
//
// Files are handled as bytes; values come back as stored. A file written in
// Windows-1251 and one written in UTF-8 both work: callers decide how to show
// the bytes (see DecodeIniText).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

class IniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // Opening does not create the file.
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return m_path; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // The value read as a decimal (or 0x hexadecimal) integer; `defaultValue`
  // when the key is missing or its value is not a number.
  long long ReadInteger(std::string_view section, std::string_view key,
                        long long defaultValue) const;
  // Every line of the section as "key=value", in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  // Throws IniError naming the file when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);

 private:
  std::filesystem::path m_path;
};

// Ini text as UTF-8: kept as it is when it is valid UTF-8, otherwise read as
// Windows-1251 (the encoding of ini files made for the original program).
std::string DecodeIniText(std::string_view bytes);

}  // namespace varnel::platform
