#include "toolkit/text_layout.h"

#include <algorithm>
#include <cstddef>

namespace varnel::toolkit {

using platform::Font;

namespace {

// The text cut at its line breaks; a pair "\r\n" is one break, and so is
// "\n\r" when `lfCrPairs`.
std::vector<std::string_view> SplitParagraphs(std::string_view text, bool lfCrPairs) {
  std::vector<std::string_view> paragraphs;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    paragraphs.push_back(text.substr(start, i - start));
    const bool paired = c == '\r' ? i + 1 < text.size() && text[i + 1] == '\n'
                                  : lfCrPairs && i + 1 < text.size() && text[i + 1] == '\r';
    i += paired ? 2 : 1;
    start = i;
  }
  paragraphs.push_back(text.substr(start));
  return paragraphs;
}

// Moves the longest heads of `line` that fit `width` (at least one character
// each) into `lines` until the rest fits or `maxLines` is passed.
void BreakLongLine(const Font& font, std::string& line, int width, std::size_t maxLines,
                   std::vector<std::string>& lines) {
  if (font.TextWidth(line) <= width) return;
  std::string_view rest = line;
  for (;;) {
    const std::size_t head = platform::FittingHead(font, rest, width);
    if (head >= rest.size() || lines.size() > maxLines) break;
    lines.emplace_back(rest.substr(0, head));
    rest.remove_prefix(head);
  }
  line = std::string(rest);
}

// Greedy breaking between words. The blanks at a break are dropped; the
// blanks at the start of the paragraph stay with its first word.
void WrapParagraph(const Font& font, std::string_view paragraph, int width, bool breakLongWords,
                   std::size_t maxLines, std::vector<std::string>& lines) {
  std::string line;
  bool lineHasWord = false;
  std::size_t pos = 0;
  while (pos < paragraph.size() && lines.size() <= maxLines) {
    std::size_t wordStart = paragraph.find_first_not_of(' ', pos);
    if (wordStart == std::string_view::npos) wordStart = paragraph.size();
    std::size_t wordEnd = paragraph.find(' ', wordStart);
    if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
    std::string candidate = line;
    candidate.append(paragraph.substr(pos, wordEnd - pos));
    if (!lineHasWord || font.TextWidth(candidate) <= width) {
      line = std::move(candidate);
    } else if (wordStart == wordEnd) {
      break;  // blanks at the end that do not fit go with the break
    } else {
      lines.push_back(std::move(line));
      line.assign(paragraph.substr(wordStart, wordEnd - wordStart));
    }
    if (breakLongWords && wordEnd > wordStart) BreakLongLine(font, line, width, maxLines, lines);
    lineHasWord = lineHasWord || wordEnd > wordStart;
    pos = wordEnd;
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::string Ellipsized(const Font& font, std::string_view utf8, int width) {
  static constexpr std::string_view kEllipsis = "…";
  const int room = std::max(0, width - font.TextWidth(kEllipsis));
  std::string cut(utf8.substr(0, platform::FittingHead(font, utf8, room)));
  // The one character FittingHead takes anyway goes too when it is too wide.
  if (font.TextWidth(cut) > room) cut.clear();
  cut += kEllipsis;
  return cut;
}

std::vector<std::string> LayoutLines(const Font& font, std::string_view utf8, int width,
                                     bool wordWrap, bool breakLongWords, std::size_t maxLines) {
  std::vector<std::string> lines;
  for (const std::string_view paragraph : SplitParagraphs(utf8, true)) {
    if (lines.size() > maxLines) break;
    if (wordWrap) {
      WrapParagraph(font, paragraph, width, breakLongWords, maxLines, lines);
    } else {
      lines.emplace_back(paragraph);
    }
  }
  return lines;
}

std::vector<std::string> SplitLines(std::string_view utf8) {
  const std::vector<std::string_view> parts = SplitParagraphs(utf8, false);
  return {parts.begin(), parts.end()};
}

}  // namespace varnel::toolkit
