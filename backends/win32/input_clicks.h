#pragma once
// A left click where the pointer is, synthesised with SendInput.

namespace varnel::win32 {

void LeftClickAtPointer();

}  // namespace varnel::win32
