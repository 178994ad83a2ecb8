/*
 * Settles once whether frames take the GPU path: the first Gpu() call turns the environment
 * variable and the ini entry into a setting, and the decision made from it answers later calls.
 */
#include "app/present_path.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/ini_file.h"

namespace varnel::app {

PresentPathChoice::PresentPathChoice(std::filesystem::path iniPath,
                                     std::function<platform::GpuProbe()> probe)
    : m_iniPath(std::move(iniPath)), m_probe(std::move(probe)) {}

bool PresentPathChoice::Gpu() {
  if (!m_decision) {
    // An unset variable stays nullopt while one set to nothing becomes an empty string, so the two
    // remain distinct for ReadPresentSetting.
    std::optional<std::string_view> environment;
    if (const char* value = std::getenv("VARNEL_PRESENT")) environment = value;
    std::string ini;
    if (!m_iniPath.empty()) {
      ini = platform::IniFile(m_iniPath).ReadString("Display", "Present", "");
    }
    const platform::PresentSettingRead read = platform::ReadPresentSetting(environment, ini);
    if (!read.complaint.empty()) std::fprintf(stderr, "varnel: %s\n", read.complaint.c_str());
    m_decision = platform::DecidePresentPath(read.setting, m_probe);
  }
  return m_decision->gpu;
}

}  // namespace varnel::app
