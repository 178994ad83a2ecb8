// The session record reader over arbitrary lines: it may refuse them, but it
// must not crash, and what it accepts must read back after the writer and
// then be written the same way again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/session_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  SessionRecord record;
  try {
    record = SessionRecordFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const SessionRecordError&) {
    return 0;
  }
  // Written numbers are rounded, so compare the second writing with the first.
  const std::string line = SessionRecordToJson(record);
  if (line.find('\n') != std::string::npos) __builtin_trap();
  try {
    if (SessionRecordToJson(SessionRecordFromJson(line)) != line) __builtin_trap();
  } catch (const SessionRecordError&) {
    __builtin_trap();
  }
  return 0;
}
