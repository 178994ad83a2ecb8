/*
 * Keeps a caption with its look and draws it line by line. Changes to the caption, font, wrapping
 * or auto-size go through FitToText, which resizes an auto-sized label; the other setters only ask
 * for a repaint. FitToText and Paint each break the caption with LayoutLines, and neither stores
 * the lines.
 */
#include "toolkit/label.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/text_layout.h"

namespace varnel::toolkit {

Label::Label(Form& owner) : Control(owner) {}

void Label::SetCaption(std::string utf8) {
  if (utf8 == m_caption) return;
  m_caption = std::move(utf8);
  FitToText();
  Invalidate();
}

void Label::SetTextColour(base::Colour colour) {
  m_textColour = colour;
  Invalidate();
}

void Label::SetTransparent(bool transparent) {
  m_transparent = transparent;
  Invalidate();
}

void Label::SetBackground(base::Colour colour) {
  m_background = colour;
  Invalidate();
}

void Label::SetAlignment(Alignment alignment) {
  m_alignment = alignment;
  Invalidate();
}

void Label::SetWordWrap(bool wordWrap) {
  m_wordWrap = wordWrap;
  FitToText();
  Invalidate();
}

void Label::SetAutoSize(bool autoSize) {
  m_autoSize = autoSize;
  FitToText();
}

void Label::SetFont(const platform::FontSpec& font) {
  // Runs first, because FitToText measures with whatever Font() returns.
  Control::SetFont(font);
  FitToText();
}

void Label::FitToText() {
  if (!m_autoSize) return;
  const auto font = Owner().App().System().Fonts().Get(Font());
  // An empty caption is measured as a space, so the label keeps the height
  // of one line and stays where it can be found.
  const std::string_view text = m_caption.empty() ? std::string_view(" ") : m_caption;
  const std::vector<std::string> lines = LayoutLines(*font, text, Bounds().width, m_wordWrap);
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, font->TextWidth(line));
  // The width stays the wrap limit. Taking the widest line instead could narrow the label at each
  // fit, and a later, longer caption would wrap too early.
  if (m_wordWrap) width = Bounds().width;
  const int height = static_cast<int>(lines.size()) * font->LineHeight();
  SetBounds({Bounds().left, Bounds().top, width, height});
}

void Label::Paint(Canvas& canvas) {
  const int width = Bounds().width;
  const int height = Bounds().height;
  if (!m_transparent) canvas.FillRect({0, 0, width, height}, m_background);
  if (m_caption.empty()) return;

  const auto font = canvas.Fonts().Get(Font());
  const int lineHeight = font->LineHeight();
  const base::Colour colour = Enabled() ? m_textColour : base::kGrey;
  int y = 0;
  for (const std::string& line : LayoutLines(*font, m_caption, width, m_wordWrap)) {
    // A line is drawn if its top lies inside the label: with height 30 and line height 13, lines
    // start at 0, 13 and 26, and a fourth, at 39, ends the loop.
    if (y >= height) break;
    // In a width of 100, a 40-wide line starts at 30; a 120-wide one starts at -10 and overhangs
    // both sides equally.
    const int x = m_alignment == Alignment::Centre ? (width - font->TextWidth(line)) / 2 : 0;
    canvas.DrawText(Font(), {x, y}, line, colour);
    y += lineHeight;
  }
}

}  // namespace varnel::toolkit
