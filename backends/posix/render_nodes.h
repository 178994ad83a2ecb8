#pragma once
// The GPU devices OpenGL could render on, as the kernel offers them. Reading
// them loads no driver: where there is none, hardware OpenGL is out of reach
// and no probe is needed.

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::posix {

// The DRM render nodes of `devices`/dri (renderD128, ...) and NVIDIA's own
// device files (nvidia0, ...) that this user may open for reading and
// writing, sorted, each as a line that also names the device and its kernel
// driver from `drm` (sysfs): "renderD128 0x8086 0x5917 i915"; "?" for what
// sysfs does not tell.
std::vector<std::string> RenderNodes(const std::filesystem::path& devices = "/dev",
                                     const std::filesystem::path& drm = "/sys/class/drm");

}  // namespace varnel::posix
