#pragma once
// The flat multi-line text box, read-only: lines of text on a flat colour in
// a one-pixel frame, wrapped at word boundaries to the width when word wrap
// is on, with a vertical scroll bar. It shows text and never edits it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/scrolling_control.h"

namespace varnel::toolkit {

class Memo : public ScrollingControl {
 public:
  explicit Memo(Form& owner);

  void Clear();
  // Adds the text as one line, or as several when it holds line breaks
  // ("\r\n", "\r" or "\n").
  void AddLine(std::string_view utf8);
  const std::vector<std::string>& Lines() const { return m_lines; }

  // Off: each line is one row, cut at the right edge.
  void SetWordWrap(bool wordWrap);
  bool WordWrap() const { return m_wordWrap; }
  // The bar is always there when on, its thumb only when there is more to see.
  void SetScrollBar(bool scrollBar);
  void SetColour(base::Colour colour);
  void SetTextColour(base::Colour colour);

  // The rows shown, after wrapping, and how many fit at once.
  const std::vector<std::string>& Rows() const;
  int VisibleRows() const;

  bool ScrollBarShown() const override { return m_scrollBar; }
  void Paint(Canvas& canvas) override;
  void MouseDown(base::Point local, platform::MouseButton button, int clicks) override;
  // The arrow and page keys, and Home and End.
  bool KeyDown(int key) override;
  bool CanFocus() const override { return true; }

 private:
  int ScrollCount() const override { return static_cast<int>(Rows().size()); }
  int ScrollPage() const override { return VisibleRows(); }
  std::shared_ptr<const platform::Font> TextFont() const;
  int TextWidth() const;
  void TextChanged();

  std::vector<std::string> m_lines;
  bool m_wordWrap = true;
  bool m_scrollBar = false;
  base::Colour m_colour = base::kWhite;
  base::Colour m_textColour = base::kBlack;
  // The rows for the width and font they were laid out with; rebuilt when
  // either differs or the lines changed.
  mutable std::vector<std::string> m_rows;
  mutable bool m_rowsValid = false;
  mutable int m_rowsWidth = -1;
  mutable platform::FontSpec m_rowsFont;
};

}  // namespace varnel::toolkit
