#include "toolkit/text_layout.h"

namespace varnel::platform {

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

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves the longest head of `line` that fits `width` (but at least one
// character) into `lines`, until the rest fits.
void BreakLongLine(const Font& font, std::string& line, int width,
                   std::vector<std::string>& lines) {
  while (font.TextWidth(line) > width) {
    std::size_t fits = 0;
    for (std::size_t end = 1; end <= line.size(); ++end) {
      if (end < line.size() && IsContinuationByte(line[end])) continue;
      if (fits > 0 && font.TextWidth(std::string_view(line).substr(0, end)) > width) break;
      fits = end;
    }
    if (fits >= line.size()) return;
    lines.push_back(line.substr(0, fits));
    line.erase(0, fits);
  }
}

// Greedy breaking between words. The blanks at a break are dropped; the
// blanks at the start of the paragraph stay with its first word.
void WrapParagraph(const Font& font, std::string_view paragraph, int width, bool breakLongWords,
                   std::vector<std::string>& lines) {
  std::string line;
  bool lineHasWord = false;
  std::size_t pos = 0;
  while (pos < paragraph.size()) {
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
    if (breakLongWords && wordEnd > wordStart) BreakLongLine(font, line, width, lines);
    lineHasWord = lineHasWord || wordEnd > wordStart;
    pos = wordEnd;
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> LayoutLines(const Font& font, std::string_view utf8, int width,
                                     bool wordWrap, bool breakLongWords) {
  std::vector<std::string> lines;
  for (const std::string_view paragraph : SplitParagraphs(utf8, true)) {
    if (wordWrap) {
      WrapParagraph(font, paragraph, width, breakLongWords, lines);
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

}  // namespace varnel::platform
