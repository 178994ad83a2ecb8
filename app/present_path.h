#pragma once
// Which way the session display's frames reach the screen, decided at the
// first session of a run and kept for the rest of it. The setting is
// `[Display] Present=auto|gpu|software` in the program's ini file, and the
// environment variable VARNEL_PRESENT with the same values, which wins when
// both are set. auto takes the GPU when OpenGL renders on real hardware.

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/present_choice.h"

namespace varnel::app {

class PresentPathChoice {
 public:
  // `iniPath` empty: only the environment is read. `probe` learns what
  // OpenGL renders on (platform::ProbeGpuAside on the real system).
  PresentPathChoice(std::filesystem::path iniPath, std::function<platform::GpuProbe()> probe);

  // Whether the GPU path is taken. The first call reads the setting,
  // probes when it says auto, and reports a bad value on stderr.
  bool Gpu();

 private:
  std::filesystem::path m_iniPath;
  std::function<platform::GpuProbe()> m_probe;
  std::optional<platform::PresentDecision> m_decision;
};

}  // namespace varnel::app
