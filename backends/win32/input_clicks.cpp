/*
 * Queues a left press and its release in one SendInput call, so no other input can come between
 * them.
 */
#include "backends/win32/input_clicks.h"

#include <windows.h>

namespace varnel::win32 {

void LeftClickAtPointer() {
  INPUT inputs[2]{};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535, so 0x8000 (32768) is the middle.
    input.mi.dx = 0x8000;
    input.mi.dy = 0x8000;
    input.mi.dwExtraInfo = static_cast<ULONG_PTR>(GetMessageExtraInfo());
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace varnel::win32
