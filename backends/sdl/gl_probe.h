#pragma once
// A trial OpenGL context on SDL's display, to learn what renders there. The
// program itself makes none: the probe helper does, in a process of its own
// that ends at once, so that the driver it loads never stays in the program.

#include <string>

#include "platform/gpu_probe_report.h"

namespace varnel::sdl {

// Makes a hidden 1x1 window with a context, reads GL_RENDERER, GL_VENDOR and
// GL_VERSION and removes both; the report names the GL libraries and driver
// files the context loaded. On the user-interface thread, with SDL's video
// running. Costs the loading of the GL driver.
platform::GpuProbeReport ProbeGpu();

// The probe helper's whole work: starts SDL's video as the program does (on
// SDL's `driver` when it is not empty) without keeping the screen awake,
// probes, and reports a display that cannot be opened as the failure.
platform::GpuProbeReport ProbeGpuOnDisplay(const std::string& driver);

// Keeps the GL libraries and driver that an OpenGL window or context loaded
// in memory for the rest of the run, however often SDL loads and unloads its
// GL library: loading them again costs as much as the first time, and GL
// drivers are not made to be unloaded (what they keep until the end would
// have no owner left, nor a name that a leak checker could be told).
void KeepGlDriverLoaded();

}  // namespace varnel::sdl
