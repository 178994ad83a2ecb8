/*
 * Turns JSON text into a tree of Value by recursive descent, and appends strings and numbers to a
 * string as JSON. Parse hands the text to a Reader, whose methods share one offset, m_at: each
 * starts reading there and leaves it just past what it consumed. The first fault throws JsonError
 * with m_at as it stands, so a method must leave m_at on the offending byte before it calls Fail.
 * Utf8Length serves both directions, but ill-formed bytes make the reader fail while the writer
 * replaces them.
 */
#include "display/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <unordered_set>

namespace varnel::json {

namespace {

bool InRange(unsigned char byte, unsigned low, unsigned high) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut short by the end
  // fails the checks below.
  const auto byte = [&](std::size_t i) -> unsigned char {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // Four lead bytes narrow the range of the second byte: E0 and F0 to shut out overlong forms, ED
  // surrogates, F4 values above U+10FFFF. For ED A0 80, which would be U+D800, A0 is above 9F and
  // the result is 0.
  unsigned low = 0x80, high = 0xBF;
  std::size_t length = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

// The code must be at most 0x10FFFF and no surrogate, which ReadEscape ensures. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  // Whatever remains after the value is a fault: "1 2" fails at byte 2.
  Value Document() {
    SkipSpace();
    Value value = ReadValue(0);
    SkipSpace();
    if (m_at != m_text.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw JsonError("at byte " + std::to_string(m_at) + ": " + what);
  }
  bool AtEnd() const { return m_at >= m_text.size(); }
  // The '\0' at the end matches no character of JSON's grammar, so ReadHex4 and ReadNumber can
  // stop on it without asking AtEnd. A real NUL byte looks the same.
  char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
  bool IsDigit() const { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++m_at;
    }
  }

  void Expect(char wanted) {
    if (Peek() != wanted || AtEnd()) Fail(std::string("expected '") + wanted + "'");
    ++m_at;
  }

  // The depth is the number of containers around the value. With kMaxDepth at 32, arrays may nest
  // 32 deep, but the innermost must be empty, as an item in it would have depth 32.
  Value ReadValue(int depth) {
    if (depth >= kMaxDepth) Fail("nested too deep");
    if (AtEnd()) Fail("expected a value");
    Value value;
    switch (Peek()) {
      case '{':
        value.type = Value::Type::Object;
        ReadObject(value, depth);
        break;
      case '[':
        value.type = Value::Type::Array;
        ReadArray(value, depth);
        break;
      case '"':
        value.type = Value::Type::String;
        value.text = ReadString();
        break;
      case 't':
        value.type = Value::Type::Boolean;
        value.boolean = true;
        ReadWord("true");
        break;
      case 'f':
        value.type = Value::Type::Boolean;
        ReadWord("false");
        break;
      case 'n': ReadWord("null"); break;
      // Any other byte is tried as a number, and ReadNumber reports "expected a value" when no
      // digit turns up.
      default: value.type = Value::Type::Number; value.text = ReadNumber();
    }
    return value;
  }

  void ReadWord(std::string_view word) {
    // What follows the word is not looked at here: in "truex" the x is refused by the caller,
    // which expects a separator, a closing bracket or the end.
    if (m_text.substr(m_at, word.size()) != word) Fail("expected a value");
    m_at += word.size();
  }

  void ReadObject(Value& object, int depth) {
    Expect('{');
    std::unordered_set<std::string> seen;
    SkipSpace();
    if (Peek() == '}' && !AtEnd()) {
      ++m_at;
      return;
    }
    while (true) {
      SkipSpace();
      if (Peek() != '"' || AtEnd()) Fail("expected a member name");
      const std::size_t nameAt = m_at;
      std::string name = ReadString();
      // A set, not a scan of the names so far: many members stay cheap.
      if (!seen.insert(name).second) {
        // Goes back to the name's opening quote so that the error points at the repeated name, not
        // past it.
        m_at = nameAt;
        Fail("member \"" + name + "\" given twice");
      }
      SkipSpace();
      Expect(':');
      SkipSpace();
      // Each member adds one item and one name, which keeps the two lists parallel for Find.
      object.items.push_back(ReadValue(depth + 1));
      object.names.push_back(std::move(name));
      SkipSpace();
      if (Peek() == ',' && !AtEnd()) {
        ++m_at;
        continue;
      }
      if (Peek() != '}' || AtEnd()) Fail("expected ',' or '}'");
      ++m_at;
      return;
    }
  }

  void ReadArray(Value& array, int depth) {
    Expect('[');
    SkipSpace();
    if (Peek() == ']' && !AtEnd()) {
      ++m_at;
      return;
    }
    while (true) {
      // After a comma another item is required: in "[1,]" ReadValue meets the bracket and fails.
      SkipSpace();
      array.items.push_back(ReadValue(depth + 1));
      SkipSpace();
      if (Peek() == ',' && !AtEnd()) {
        ++m_at;
        continue;
      }
      if (Peek() != ']' || AtEnd()) Fail("expected ',' or ']'");
      ++m_at;
      return;
    }
  }

  std::uint32_t ReadHex4() {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        Fail("expected four hex digits after \\u");
      }
      // The first digit is the highest: 00e9 gives 14 * 16 + 9 = 233.
      code = code * 16 + digit;
      ++m_at;
    }
    return code;
  }

  void ReadEscape(std::string& out) {
    ++m_at;  // the backslash
    const char c = Peek();
    if (AtEnd()) Fail("unfinished escape");
    ++m_at;
    switch (c) {
      case '"':
      case '\\':
      case '/': out += c; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      // Steps back so that the offset is that of the unknown character itself.
      default: --m_at; Fail("unknown escape");
    }
    std::uint32_t code = ReadHex4();
    // This check and the pairing below leave no surrogate in the code that reaches AppendUtf8.
    if (code >= 0xDC00 && code <= 0xDFFF) Fail("a low surrogate without a high one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (m_text.substr(m_at, 2) != "\\u") Fail("a high surrogate without a low one");
      m_at += 2;
      const std::uint32_t low = ReadHex4();
      if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate without a low one");
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
  }

  std::string ReadString() {
    Expect('"');
    std::string out;
    while (true) {
      // Must come before the look at the character, or the '\0' from Peek would be reported as a
      // control character.
      if (AtEnd()) Fail("unfinished string");
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++m_at;
        return out;
      }
      if (c == '\\') {
        ReadEscape(out);
      } else if (c < 0x20) {
        Fail("a control character in a string");
      } else {
        const std::size_t length = Utf8Length(m_text, m_at);
        if (length == 0) Fail("not UTF-8");
        out.append(m_text.substr(m_at, length));
        m_at += length;
      }
    }
  }

  std::string ReadNumber() {
    const std::size_t start = m_at;
    if (Peek() == '-') ++m_at;
    if (!IsDigit()) Fail("expected a value");
    // A leading zero ends the whole part, so "01" is read as 0 and the caller then refuses the 1.
    if (Peek() == '0') {
      ++m_at;
    } else {
      while (IsDigit()) ++m_at;
    }
    if (Peek() == '.' && !AtEnd()) {
      ++m_at;
      if (!IsDigit()) Fail("expected a digit after the decimal point");
      while (IsDigit()) ++m_at;
    }
    if ((Peek() == 'e' || Peek() == 'E') && !AtEnd()) {
      ++m_at;
      if (Peek() == '+' || Peek() == '-') ++m_at;
      if (!IsDigit()) Fail("expected a digit in the exponent");
      while (IsDigit()) ++m_at;
    }
    // Nothing is converted, so digits beyond a double's precision and exponents such as 1e999
    // survive as written.
    return std::string(m_text.substr(start, m_at - start));
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

// Scans in order and returns a pointer into items, valid only until that list is changed or
// destroyed. Values that Parse makes of other types have no names and give null.
const Value* Value::Find(std::string_view name) const {
  for (std::size_t i = 0; i < names.size() && i < items.size(); ++i) {
    if (names[i] == name) return &items[i];
  }
  return nullptr;
}

Value Parse(std::string_view text) { return Reader(text).Document(); }

void AppendString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      const std::size_t length = Utf8Length(utf8, at);
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
        // Moves on by one byte only, so the bytes after it are judged afresh: E2 82 41 gives two
        // U+FFFD and then A.
        ++at;
        continue;
      }
      out.append(utf8.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  out += '"';
}

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Room for the largest double written out in full.
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  // The largest double has 309 digits before the point; a count of decimals that overflows the
  // buffer gives null.
  if (error != std::errc()) {
    out += "null";
    return;
  }
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  // Without a point the zeros are part of the number, and 100 must not shrink to 1. With one, 2.50
  // becomes 2.5 and 3.00 becomes 3.
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // A small negative value can round to this: -0.001 at two decimals is "-0.00", trimmed to "-0".
  if (text == "-0") text = "0";
  out += text;
}

void AppendInteger(std::string& out, std::int64_t value) { out += std::to_string(value); }

}  // namespace varnel::json
