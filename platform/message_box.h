#pragma once
// Message boxes as the program asks for them: an icon, OK or Yes/No, an owner
// window. They work before any window exists.

#include <string>

namespace varnel::platform {

class NativeWindow;

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo };
// The original platform's result numbers.
enum class MessageResult { Ok = 1, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  NativeWindow* owner = nullptr;  // null: no owner (before any window exists)
  bool systemModal = false;       // stays above every window
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box and waits for the answer. Closing the box without a button
  // answers OK for an OK box and No for a Yes/No box.
  virtual MessageResult Show(const MessageBoxRequest& request) = 0;
};

}  // namespace varnel::platform
