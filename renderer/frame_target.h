#pragma once
// Where a frame lands in a window larger or smaller than it, for every
// presenter alike: the frame's aspect kept, the side with the smaller scale
// filling the window, the other centred between black bars.

#include "base/geometry.h"

namespace varnel::renderer {

// Empty when either size is.
base::Rect FrameTarget(base::Size frame, base::Size window);

}  // namespace varnel::renderer
