#pragma once
// A trial OpenGL context on SDL's display, to learn what renders there.

#include "platform/present_choice.h"

namespace varnel::sdl {

// Makes a hidden 1x1 window with a context, reads GL_RENDERER and removes
// both. On the user-interface thread, with SDL's video running. Costs the
// loading of the GL driver: called only when a session starts.
platform::GpuProbe ProbeGpu();

// Keeps the GL libraries and driver that an OpenGL window or context loaded
// in memory for the rest of the run, however often SDL loads and unloads its
// GL library: loading them again costs as much as the first time, and GL
// drivers are not made to be unloaded (what they keep until the end would
// have no owner left, nor a name that a leak checker could be told).
void KeepGlDriverLoaded();

}  // namespace varnel::sdl
