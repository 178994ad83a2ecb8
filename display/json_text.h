#pragma once
// A small strict JSON reader and the writing helpers of the display's records.
// Strict: one value per text, UTF-8 only (checked), no comments, no trailing
// commas, no duplicate member names, numbers as JSON spells them. Numbers
// are kept as their text so that the reader of a field decides whether it
// wants a whole number or not. Nesting is limited, so hostile input cannot
// exhaust the stack.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::json {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxDepth = 32;

struct Value {
  enum class Type { Null, Boolean, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  // A number's text as written, or a string's decoded UTF-8.
  std::string text;
  // An array's items, or an object's member values in the order written.
  std::vector<Value> items;
  // An object's member names, parallel to items.
  std::vector<std::string> names;

  // The member named `name` of an object, or null when it has none.
  const Value* Find(std::string_view name) const;
};

// The one value of `text` (whitespace around it allowed). Throws JsonError
// naming the byte offset of the fault.
Value Parse(std::string_view text);

// `utf8` as a JSON string, quotes included. Bytes that are not UTF-8 become
// U+FFFD, so the output always reads back.
void AppendString(std::string& out, std::string_view utf8);
// `value` with at most `decimals` decimals, trailing zeros dropped; null when
// it is not finite (JSON has no such numbers).
void AppendNumber(std::string& out, double value, int decimals);
void AppendInteger(std::string& out, std::int64_t value);

}  // namespace varnel::json
