#pragma once
// The program's message boxes as forms of the toolkit: a caption bar, an icon
// drawn by the program, the text, and OK or Yes/No. They run modally on the
// application's own loop and connection, with or without other forms.

#include <memory>
#include <vector>

#include "platform/message_box.h"
#include "toolkit/flat_button.h"
#include "toolkit/form.h"

namespace varnel::toolkit {

class MessageBoxForm : public Form {
 public:
  // Lays the box out for its text and places it centred on the request's
  // owner, or on the screen without one.
  MessageBoxForm(Application& app, const platform::MessageBoxRequest& request);
  ~MessageBoxForm() override;

  // Shows the box and waits for the answer. Return presses the focused
  // button (the first at the start); Escape, closing the box and a quit
  // request give EscapeAnswer.
  platform::MessageResult Run();

  // The layout, in client coordinates (for tests).
  const base::Rect& IconBounds() const { return m_iconBounds; }  // empty without an icon
  const base::Rect& TextBounds() const { return m_textBounds; }
  const std::vector<std::string>& TextLines() const { return m_lines; }
  const std::vector<std::unique_ptr<FlatButton>>& Buttons() const { return m_buttons; }

  // The widest a line of text gets before it is wrapped.
  static int MaxTextWidth(base::Size screen);

 protected:
  void Paint(Canvas& canvas) override;
  void Shown() override;
  void KeyDown(int key) override;

 private:
  void Layout(const platform::MessageBoxRequest& request);

  platform::MessageIcon m_icon;
  platform::MessageButtons m_buttonSet;
  std::vector<std::string> m_lines;
  base::Rect m_iconBounds;
  base::Rect m_textBounds;
  int m_bandTop = 0;  // where the band of buttons begins
  std::vector<std::unique_ptr<FlatButton>> m_buttons;
};

// The boxes of an application, each a MessageBoxForm.
class ToolkitMessageBoxes final : public platform::MessageBoxes {
 public:
  explicit ToolkitMessageBoxes(Application& app) : m_app(&app) {}
  // After a quit request nothing is shown and the escape answer comes back.
  platform::MessageResult Show(const platform::MessageBoxRequest& request) override;

 private:
  Application* m_app;
};

}  // namespace varnel::toolkit
