#include "platform/kept_gpu_probe.h"

#include <algorithm>
#include <utility>

namespace varnel::platform {

namespace {

// Whether the kept answer still holds: found where the program is now, on
// the same devices, with the same GL libraries.
bool StillHolds(const GpuProbeReport& kept, const GpuProbeServices& services,
                const std::vector<std::string>& nodes) {
  if (!kept.probe.contextMade || kept.libraries.empty()) return false;
  if (kept.display != services.display || kept.renderNodes != nodes) return false;
  return std::all_of(kept.libraries.begin(), kept.libraries.end(), [&](const GlLibrary& library) {
    return services.stampOf && services.stampOf(library.path) == library.stamp;
  });
}

}  // namespace

GpuProbe ProbeGpuAside(const GpuProbeServices& services) {
  const std::vector<std::string> nodes =
      services.renderNodes ? services.renderNodes() : std::vector<std::string>{};
  if (nodes.empty()) return {false, {}, "no GPU render node"};

  if (const std::optional<std::string> text =
          services.readKept ? services.readKept() : std::nullopt) {
    if (const std::optional<GpuProbeReport> kept = ParseProbeReport(*text);
        kept && StillHolds(*kept, services, nodes)) {
      return kept->probe;
    }
  }

  const std::optional<std::string> output =
      services.runHelper ? services.runHelper() : std::nullopt;
  if (!output) return {false, {}, "the probe helper gave no answer"};
  std::optional<GpuProbeReport> report = ParseProbeReport(*output);
  if (!report) return {false, {}, "the probe helper's answer is not one"};
  // A context made on libraries that can be watched; an answer that names
  // none could never be seen to change.
  if (report->probe.contextMade && !report->libraries.empty() && services.keep) {
    report->display = services.display;
    report->renderNodes = nodes;
    services.keep(FormatProbeReport(*report));
  }
  return report->probe;
}

}  // namespace varnel::platform
