/*
 * Holds one language's section of the ini file in memory as raw lines and searches them on each
 * lookup, decoding only the text that is found. A single process-wide table sits behind Instance,
 * and the free MessageText and TheInterfaceLanguage read through it. Both have an answer for a
 * null table, so they can be called before CreateMessageTable and after DestroyMessageTable.
 */
#include "messages/message_table.h"

#include <memory>
#include <string_view>

namespace varnel::messages {

namespace {
constexpr std::string_view kLangsSection = "Langs";
constexpr std::string_view kActiveLangKey = "ActiveLang";

std::unique_ptr<MessageTable>& Instance() {
  static std::unique_ptr<MessageTable> instance;
  return instance;
}
}  // namespace

MessageTable::MessageTable(std::filesystem::path iniPath) : m_iniFile(std::move(iniPath)) {
  // The section is looked up without regard to case, so "langs" is "Langs".
  const long long stored = m_iniFile.ReadInteger("langs", kActiveLangKey, 0);
  // The current language is still kNoLanguage here, so a stored or defaulted 0 counts as a switch
  // and its section is loaded.
  SetLanguage(static_cast<std::uint16_t>(stored));
}

void MessageTable::SetLanguage(std::uint16_t language) {
  if (language == m_currentLanguage) return;
  m_currentLanguage = language;
  m_iniFile.WriteInteger(kLangsSection, kActiveLangKey, language);
  m_messages = m_iniFile.ReadSectionValues(std::to_string(language));
}

std::string MessageTable::MessageText(std::int32_t number) const {
  const std::string key = std::to_string(number);
  // The first line with the key wins, and the key must match as text: 7 does not find "07=". Only
  // the first '=' splits, so "12=a=b" yields "a=b".
  for (const std::string& line : m_messages) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (std::string_view(line).substr(0, eq) == key) {
      return platform::DecodeIniText(std::string_view(line).substr(eq + 1));
    }
  }
  return {};
}

std::filesystem::path IniPathFor(const std::filesystem::path& executable) {
  std::filesystem::path ini = executable;
  ini.replace_extension(".ini");  // appends when there is no extension
  return ini;
}

std::filesystem::path IniPathIn(const std::filesystem::path& folder,
                                const std::filesystem::path& executable) {
  return folder / IniPathFor(executable).filename();
}

std::uint16_t LanguageForLocale(std::string_view localeName) {
  // The language part ends where the territory, code set or modifier begins.
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_-.@"));
  // Folds ASCII letters by hand, so the result does not depend on the C locale in force.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::string name;
  for (char c : language) name += lower(c);
  return name == "ru" || name == "rus" || name == "russian" ? kRussian : kEnglish;
}

void StoreLanguage(const std::filesystem::path& iniPath, std::uint16_t language) {
  // Works through its own IniFile: a MessageTable that already exists keeps its current language
  // and loaded texts.
  platform::IniFile(iniPath).WriteInteger(kLangsSection, kActiveLangKey, language);
}

void CreateMessageTable(const std::filesystem::path& iniPath) {
  // The new table is complete before the old one is released, so if its constructor throws, the
  // old one stays in place.
  Instance() = std::make_unique<MessageTable>(iniPath);
}

void DestroyMessageTable() { Instance().reset(); }

MessageTable* TheMessageTable() { return Instance().get(); }

std::string MessageText(std::int32_t number) {
  const MessageTable* table = TheMessageTable();
  return table ? table->MessageText(number) : std::string();
}

platform::InterfaceLanguage TheInterfaceLanguage() {
  const MessageTable* table = TheMessageTable();
  return table && table->CurrentLanguage() == 0 ? platform::InterfaceLanguage::Russian
                                                : platform::InterfaceLanguage::English;
}

}  // namespace varnel::messages
