#pragma once
// The real system behind the automatic present choice's probe: the kernel's
// render nodes, the display SDL runs on, the probe helper beside the
// program, and the answer kept in the user's cache folder.

#include <chrono>
#include <filesystem>

#include "platform/kept_gpu_probe.h"

namespace varnel::app {

// The helper's file name, in the program's folder.
inline constexpr const char* kGlProbeHelper = "varnel-gl-probe";

// How long the helper may take before it is taken for hung: a driver's
// first start on a busy machine takes a second or two.
inline constexpr std::chrono::seconds kGlProbeTimeLimit{10};

// $XDG_CACHE_HOME/varnel/gl-probe.txt (by default ~/.cache/...); empty when
// the user has no cache folder.
std::filesystem::path KeptGpuProbeFile();

// The services for the display SDL's video runs on now. `keptFile` empty:
// nothing is kept, every session that needs the answer asks the helper.
platform::GpuProbeServices SystemGpuProbeServices(const std::filesystem::path& helper,
                                                  const std::filesystem::path& keptFile);

}  // namespace varnel::app
