#pragma once
// Which way the session display's frames reach the screen: through the GPU
// (a texture scaled and swapped in step with the retrace) or through the
// processor (scaled into the window's memory and paced on the clock). Chosen
// once per run from the setting and, when it says auto, from what the
// system's OpenGL renderer turns out to be.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

enum class PresentSetting { Auto, Gpu, Software };

struct PresentSettingRead {
  PresentSetting setting = PresentSetting::Auto;
  // Why a value given was not taken; empty when it was.
  std::string complaint;
};

// The environment variable's value (nullopt or blank: not set) wins over
// the ini file's (blank: not set); a value that is not auto, gpu or software
// (in any case) means auto, with a complaint naming it.
PresentSettingRead ReadPresentSetting(std::optional<std::string_view> environment,
                                      std::string_view ini);

// Mesa's and others' rasterisers on the processor, by their GL_RENDERER.
bool IsSoftwareRasteriser(std::string_view glRenderer);

// What a trial OpenGL context on this display showed.
struct GpuProbe {
  bool contextMade = false;
  std::string renderer;  // GL_RENDERER, when made
  std::string failure;   // why not, when not
  bool operator==(const GpuProbe&) const = default;
};

struct PresentDecision {
  bool gpu = false;
  std::string reason;
};

// Forced settings decide alone, without probing; auto takes the GPU only
// when the probe made a context on real hardware.
PresentDecision DecidePresentPath(PresentSetting setting, const std::function<GpuProbe()>& probe);

}  // namespace varnel::platform
