#pragma once
// Another program's dialog made to belong to one of ours: what the dialog's
// toolkit would do for its own parent, for one that fails to (zenity's file
// selection takes --attach and then drops it).

#include "backends/x11/x_display.h"

namespace varnel::x11 {

class XTransientFor {
 public:
  // Marks the shown top-level windows of the process `pid` (by their
  // _NET_WM_PID) as transient for the window `owner` (WM_TRANSIENT_FOR): the
  // window manager keeps them above it and treats them as its dialogs. True
  // when it found one; false without an X display or such a window yet.
  bool Tie(int pid, unsigned long owner);

 private:
  XDisplayConnection m_display;
};

}  // namespace varnel::x11
