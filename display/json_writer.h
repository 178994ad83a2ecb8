#pragma once
// Writing JSON text by hand, for the records other programs read: strings
// always come out as valid JSON, numbers with a fixed precision.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::display::json {

// `utf8` as a JSON string, quotes included. A byte that starts no well-formed
// UTF-8 character becomes U+FFFD, so the text is always JSON.
void AppendString(std::string& out, std::string_view utf8);
// `value` with at most `decimals` decimals, trailing zeros dropped; null when
// it is not finite, as JSON has no such numbers.
void AppendNumber(std::string& out, double value, int decimals);
void AppendInteger(std::string& out, std::int64_t value);
// The member name and its colon, after a comma unless it is the object's first.
void Field(std::string& out, std::string_view name);

}  // namespace varnel::display::json
