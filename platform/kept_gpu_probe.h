#pragma once
// What the automatic present choice learns of the system's OpenGL without
// loading it into the program: a driver, once loaded, stays for the rest of
// the run and costs several times the program's own memory. Where the answer
// is certain (no GPU for OpenGL to render on) nothing is loaded anywhere;
// otherwise a short-lived helper process makes the trial context, and its
// answer is kept for the user's later sessions until the GPUs, the display
// or the GL libraries it loaded change.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu_probe_report.h"
#include "platform/present_choice.h"

namespace varnel::platform {

// The system as the probe sees it; doubles in the tests.
struct GpuProbeServices {
  // The GPU devices the user may open (render nodes), one line each that
  // tells the device and its driver apart; none: no hardware OpenGL.
  std::function<std::vector<std::string>()> renderNodes;
  // The display the windows are on ("x11 :0"): another one may render
  // otherwise.
  std::string display;
  // A file's stamp now; nullopt when it cannot be read.
  std::function<std::optional<FileStamp>(const std::string& path)> stampOf;
  // The text kept by an earlier session; nullopt when there is none.
  std::function<std::optional<std::string>()> readKept;
  // Keeps the text for later sessions (replacing the old whole, or not at all).
  std::function<void(const std::string& text)> keep;
  // Runs the probe helper to its end: what it printed, when it ended by
  // itself with status 0 within its time; nullopt when it did not (not
  // started, killed, crashed, hung, failed).
  std::function<std::optional<std::string>()> runHelper;
};

// What OpenGL renders on here. No render node: no context, without a probe.
// Otherwise the kept answer when it was found on the same display and
// render nodes and none of its libraries changed since; else the helper's,
// which is kept when it made a context. A helper that does not answer, or
// answers nonsense, means no context; that is not kept, so that the next
// session asks again.
GpuProbe ProbeGpuAside(const GpuProbeServices& services);

}  // namespace varnel::platform
