#pragma once
// A text label drawn on its form.

#include <string>

#include "toolkit/control.h"

namespace varnel::toolkit {

class Label : public Control {
 public:
  enum class Alignment { Left, Centre };

  explicit Label(Form& owner);

  const std::string& Caption() const { return m_caption; }
  void SetCaption(std::string utf8);
  void SetTextColour(base::Colour colour);
  // Transparent: only the text is drawn; otherwise the area is filled first.
  void SetTransparent(bool transparent);
  void SetBackground(base::Colour colour);
  void SetAlignment(Alignment alignment);
  void SetWordWrap(bool wordWrap);
  // With auto-size the label keeps its top-left corner and takes the size of
  // its text, now and whenever the text, font or wrapping changes; with word
  // wrap only the height follows, the width stays where it was set.
  void SetAutoSize(bool autoSize);
  bool AutoSize() const { return m_autoSize; }
  // Hides Control::SetFont so that an auto-sized label fits the new font.
  void SetFont(const platform::FontSpec& font);

  void Paint(Canvas& canvas) override;

 private:
  std::string m_caption;
  base::Colour m_textColour = base::kBlack;
  base::Colour m_background = base::kButtonFace;
  bool m_transparent = true;
  Alignment m_alignment = Alignment::Left;
  bool m_wordWrap = false;
  bool m_autoSize = false;

  void FitToText();
};

}  // namespace varnel::toolkit
