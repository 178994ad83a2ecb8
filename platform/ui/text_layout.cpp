#include "platform/ui/text_layout.h"

namespace varnel::platform {

namespace {

// The caption cut at its line breaks; a pair "\r\n" or "\n\r" is one break.
std::vector<std::string_view> SplitParagraphs(std::string_view text) {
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
    const char pair = c == '\r' ? '\n' : '\r';
    i += i + 1 < text.size() && text[i + 1] == pair ? 2 : 1;
    start = i;
  }
  paragraphs.push_back(text.substr(start));
  return paragraphs;
}

// Greedy breaking between words. The blanks at a break are dropped; the
// blanks at the start of the paragraph stay with its first word.
void WrapParagraph(const Font& font, std::string_view paragraph, int width,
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
    lineHasWord = lineHasWord || wordEnd > wordStart;
    pos = wordEnd;
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> LayoutLines(const Font& font, std::string_view utf8, int width,
                                     bool wordWrap) {
  std::vector<std::string> lines;
  for (const std::string_view paragraph : SplitParagraphs(utf8)) {
    if (wordWrap) {
      WrapParagraph(font, paragraph, width, lines);
    } else {
      lines.emplace_back(paragraph);
    }
  }
  return lines;
}

}  // namespace varnel::platform
