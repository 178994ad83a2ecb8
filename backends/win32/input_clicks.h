#pragma once
// A left click where the pointer is, synthesised with SendInput.

namespace varnel::win32 {

// A press and a release of the left button, as one input the system counts
// as the user's (it ends the idle time that blanks the screen). As the
// original's mouse_event calls: absolute coordinates in the middle of the
// screen but no move flag, so the pointer stays where it is.
void LeftClickAtPointer();

}  // namespace varnel::win32
