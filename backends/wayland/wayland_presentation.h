#pragma once
// The Wayland compositor's presentation feedback (wp_presentation) for one
// surface that another library (SDL) made and commits, read on an event
// queue of its own so that the library's queue is left alone.

#include <memory>

#include "platform/screen_feedback.h"

namespace varnel::wayland {

// display: a wl_display, surface: a wl_surface, both the caller's and
// outliving the result. Null when the compositor offers no
// wp_presentation, or names a clock that cannot be read here.
std::unique_ptr<platform::ScreenFeedback> OpenWaylandPresentation(void* display, void* surface);

}  // namespace varnel::wayland
