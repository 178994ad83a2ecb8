#pragma once
// The message table: user-visible texts by number, read from the ini file
// beside the executable, in the language that file selects.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "platform/message_box.h"

namespace varnel::messages {

class MessageTable {
 public:
  // Reads "ActiveLang" from section "Langs" of `iniPath` (0 when missing) and
  // switches to it. Throws platform::IniError when the switch cannot write the
  // ini file.
  explicit MessageTable(std::filesystem::path iniPath);

  // The text stored under `number` in the current language (UTF-8), or "".
  std::string MessageText(std::int32_t number) const;
  // Makes `language` current: writes it back as "ActiveLang" and loads its
  // section. Switching to the current language does nothing.
  void SetLanguage(std::uint16_t language);

  const std::filesystem::path& IniPath() const { return m_iniFile.Path(); }
  std::uint16_t CurrentLanguage() const { return m_currentLanguage; }
  const std::vector<std::string>& Messages() const { return m_messages; }

  // No language loaded yet.
  static constexpr std::uint16_t kNoLanguage = 10;

 private:
  platform::IniFile m_iniFile;
  std::uint16_t m_currentLanguage = kNoLanguage;
  std::vector<std::string> m_messages;  // "key=value" lines of the section
};

// The ini path for an executable: its extension replaced by ".ini", or ".ini"
// appended when it has none.
std::filesystem::path IniPathFor(const std::filesystem::path& executable);
// The ini file of that name in `folder`: the program's data folder.
std::filesystem::path IniPathIn(const std::filesystem::path& folder,
                                const std::filesystem::path& executable);

// The process-wide table, created first at start-up and destroyed last.
void CreateMessageTable(const std::filesystem::path& iniPath);
void DestroyMessageTable();
MessageTable* TheMessageTable();

// MessageText of the process-wide table; "" when it does not exist.
std::string MessageText(std::int32_t number);

// The languages the shipped ini file has sections for.
inline constexpr std::uint16_t kRussian = 0;
inline constexpr std::uint16_t kEnglish = 1;

// The language for a user whose locale is `localeName`
// (platform::UserLocaleName()): Russian for a Russian locale ("ru",
// "ru_RU.UTF-8", "ru-RU", "Russian_Russia.1251"), English for any other,
// the C locale and none included.
std::uint16_t LanguageForLocale(std::string_view localeName);

// Writes `language` as the one the ini file at `iniPath` selects, as
// MessageTable::SetLanguage does. Throws platform::IniError.
void StoreLanguage(const std::filesystem::path& iniPath, std::uint16_t language);

// The language of what the table has no number for (the buttons of the
// boxes, the program's own few texts): Russian for language 0, English for
// any other and while there is no table.
platform::InterfaceLanguage TheInterfaceLanguage();

}  // namespace varnel::messages
