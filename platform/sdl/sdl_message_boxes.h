#pragma once
// Message boxes drawn by SDL itself on X11. They need neither SDL's video nor
// any window, so start-up can report its failures with them.

#include "platform/message_box.h"

namespace varnel::platform {

class SdlMessageBoxes final : public MessageBoxes {
 public:
  // SDL draws the box in the character set of the environment's locale, and
  // in one that is not UTF-8 (or not installed) Cyrillic texts come out
  // blank; then LC_ALL=C.UTF-8 is put into the environment. Make the first
  // instance before other threads start, since it may change the
  // environment.
  SdlMessageBoxes();

  // Return answers OK or Yes, Escape answers OK or No. An owner that is not a
  // window of SdlWindowSystem counts as none.
  MessageResult Show(const MessageBoxRequest& request) override;
};

}  // namespace varnel::platform
