#pragma once
// The size of a session's frames: the display mode the device asks for, the
// back buffer the figures are drawn into, the code image under them and the
// frames the course tool saves. One value, so that they cannot drift apart;
// the window shows the frames scaled to whatever screen it gets.
//
// int, as pictures and rectangles count; as constants they also initialise
// and compare with the display modes' unsigned sizes without a conversion
// warning.

namespace varnel::base {

inline constexpr int kFrameWidth = 800;
inline constexpr int kFrameHeight = 600;

}  // namespace varnel::base
