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

// The language of the program's texts that the message table has no number
// for, among them the words on the boxes' buttons.
enum class InterfaceLanguage { English, Russian };

struct MessageBoxRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  NativeWindow* owner = nullptr;  // null: no owner (before any window exists)
  bool systemModal = false;       // stays above every window
  InterfaceLanguage language = InterfaceLanguage::English;  // of the buttons
  // The box tells of a failure: its text goes to stderr as well, for a
  // terminal the program was started from (where a box may go unseen).
  bool failure = false;
};

// What Escape, closing the box without a button, or a box that cannot be
// shown answers.
inline MessageResult EscapeAnswer(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box and waits for the answer; see EscapeAnswer for a box
  // closed without a button.
  virtual MessageResult Show(const MessageBoxRequest& request) = 0;
};

}  // namespace varnel::platform
