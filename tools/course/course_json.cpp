/*
 * Converts a course to JSON and back. CourseToJson builds the tree from the entries, phases and
 * extra block, adding some computed values for the person reading it. CourseFromJson walks such a
 * tree with Reader, which carries the path of each node so that a refusal can name the field, as
 * in "$.entries[2].phases[0].colour: out of range". Everything is parsed into local objects first
 * and moved into the course only once no check is left that could refuse it.
 */
#include "tools/course/course_json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "course/accounting.h"
#include "platform/path_text.h"
#include "platform/text_codec.h"

namespace varnel::tools {

using course::CourseEntry;
using course::PhaseSpec;

using json = nlohmann::ordered_json;

namespace {

const char* KindName(bool arc4) { return arc4 ? "arc4" : "short"; }

json PhasesToJson(const std::array<PhaseSpec, 3>& phases) {
  json out = json::array();
  for (const PhaseSpec& p : phases) {
    out.push_back(
        {{"value", p.Value}, {"colour", p.Colour}, {"carried", {p.Carried[0], p.Carried[1]}}});
  }
  return out;
}

// Two digits per byte, the high half first, so 0x3F becomes "3f"; Reader::ValueBlock reads them in
// the same order.
std::string HexOf(const course::ValueBlockBytes& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

json EntryToJson(const CourseEntry& e) {
  json dates = json::array();
  for (double d : e.SessionDates) dates.push_back(DoubleToJson(d));
  json texts = json::array();
  // The slot count bounds the loop as well, so a TextCount larger than the array cannot read past
  // its end.
  for (int i = 0; i < e.TextCount && i < CourseEntry::TextSlotCount(); ++i) {
    texts.push_back(platform::Utf16ToUtf8(e.Texts[static_cast<std::size_t>(i)]));
  }
  // "spiritual", "done_count" and "due" are worked out for the output alone; Reader::Entry does
  // not read them back, so editing them in a file has no effect.
  return {
      {"name", platform::Cp1251ToUtf8(e.Name)},
      {"spiritual", course::IsSpiritualBlock(e.Name)},
      {"session_count", e.SessionCount},
      {"done_count", course::DoneCount(e)},
      {"due", course::IsDue(e)},
      {"session_dates", dates},
      {"phases", PhasesToJson(e.Phases)},
      {"aux1", DoubleToJson(e.Aux1)},
      {"aux2", DoubleToJson(e.Aux2)},
      {"aux3", DoubleToJson(e.Aux3)},
      {"aux_word", e.AuxWord},
      {"first_figure", e.FirstFigure},
      {"last_figure", e.LastFigure},
      {"texts", texts},
  };
}

// Reading with the path of the field in every message, so that a user can
// find the mistake in a hand-written file.
class Reader {
 public:
  // Keeps a reference to the node, not a copy, so the JSON tree must outlive the Reader and every
  // Reader made from it by At.
  Reader(const json& node, std::string path) : m_node(node), m_path(std::move(path)) {}

  // A null counts as missing, which lets the null "extra_block" that CourseToJson writes for a
  // course without one be read back as absent.
  bool Has(const char* key) const { return m_node.contains(key) && !m_node.at(key).is_null(); }
  // The key must exist, or the JSON library throws its own exception without the path; callers
  // therefore ask Has first.
  Reader At(const char* key) const { return Reader(m_node.at(key), m_path + "." + key); }
  Reader At(std::size_t i) const {
    return Reader(m_node.at(i), m_path + "[" + std::to_string(i) + "]");
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw CourseJsonError(m_path + ": " + what);
  }
  void ExpectObject() const {
    if (!m_node.is_object()) Fail("expected an object");
  }
  // Checks the size before the caller's loop runs, as several callers copy the elements into
  // arrays of exactly `max` slots.
  std::size_t ArraySize(std::size_t max) const {
    if (!m_node.is_array()) Fail("expected an array");
    if (m_node.size() > max) Fail("at most " + std::to_string(max) + " elements allowed");
    return m_node.size();
  }

  double Double(const char* key) const {
    if (!Has(key)) return 0;
    return At(key).AsDouble();
  }
  double AsDouble() const {
    if (m_node.is_number()) return m_node.get<double>();
    if (m_node.is_string()) {
      const std::string s = m_node.get<std::string>();
      if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (s == "inf") return std::numeric_limits<double>::infinity();
      if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    Fail("expected a number, \"nan\", \"inf\" or \"-inf\"");
  }

  template <typename T>
  T Integer(const char* key) const {
    if (!Has(key)) return 0;
    return At(key).AsInteger<T>();
  }
  // Unsigned and signed values are compared separately, because an unsigned value above the int64
  // range would turn negative if it were read as signed. For std::uint8_t, 300 fails against 255
  // in the first branch and -1 fails against 0 in the second. A number with a fraction part, even
  // 1.0, is refused.
  template <typename T>
  T AsInteger() const {
    if (!m_node.is_number_integer()) Fail("expected a whole number");
    if (m_node.is_number_unsigned()) {
      const auto v = m_node.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) Fail("out of range");
      return static_cast<T>(v);
    }
    const auto v = m_node.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      Fail("out of range");
    }
    return static_cast<T>(v);
  }

  std::string Utf8(const char* key) const {
    if (!Has(key)) return {};
    const Reader r = At(key);
    if (!r.m_node.is_string()) r.Fail("expected a string");
    return r.m_node.get<std::string>();
  }
  // A title or name: must be representable in Windows-1251.
  std::string Cp1251(const char* key) const {
    const std::string utf8 = Utf8(key);
    auto bytes = platform::Utf8ToCp1251(utf8);
    if (!bytes) At(key).Fail("\"" + utf8 + "\" holds characters Windows-1251 cannot store");
    return *bytes;
  }
  std::u16string Utf16() const {
    if (!m_node.is_string()) Fail("expected a string");
    auto text = platform::Utf8ToUtf16(m_node.get<std::string>());
    if (!text) Fail("not valid UTF-8");
    return *text;
  }

  // Fewer than three elements are accepted; the phases left out, and carried values not listed,
  // keep their initial state.
  std::array<PhaseSpec, 3> Phases(const char* key) const {
    std::array<PhaseSpec, 3> phases{};
    if (!Has(key)) return phases;
    const Reader list = At(key);
    const std::size_t n = list.ArraySize(3);
    for (std::size_t i = 0; i < n; ++i) {
      const Reader p = list.At(i);
      p.ExpectObject();
      phases[i].Value = p.Integer<std::int32_t>("value");
      phases[i].Colour = p.Integer<std::uint16_t>("colour");
      if (p.Has("carried")) {
        const Reader carried = p.At("carried");
        const std::size_t m = carried.ArraySize(2);
        for (std::size_t k = 0; k < m; ++k) {
          phases[i].Carried[k] = carried.At(k).AsInteger<std::uint8_t>();
        }
      }
    }
    return phases;
  }

  // A missing, null or empty string gives a block of zeros. The 640 in the messages is written out
  // by hand, so it has to follow any change of kValueBlockSize.
  std::array<std::uint8_t, course::kValueBlockSize> ValueBlock(const char* key) const {
    std::array<std::uint8_t, course::kValueBlockSize> block{};
    const std::string hex = Utf8(key);
    if (hex.empty()) return block;
    if (hex.size() != block.size() * 2) At(key).Fail("expected 640 hexadecimal digits");
    auto nibble = [&](char c) -> std::uint8_t {
      if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
      if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
      At(key).Fail("expected 640 hexadecimal digits");
    };
    for (std::size_t i = 0; i < block.size(); ++i) {
      // Each byte takes two digits: "3f" gives 3 << 4 | 15 = 63.
      block[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    }
    return block;
  }

  std::unique_ptr<CourseEntry> Entry() const {
    ExpectObject();
    auto e = std::make_unique<CourseEntry>(Cp1251("name"), Double("aux1"), Double("aux2"),
                                           Double("aux3"));
    e->SessionCount = Integer<std::int32_t>("session_count");
    if (Has("session_dates")) {
      const Reader dates = At("session_dates");
      const std::size_t n = dates.ArraySize(course::kSessionSlots);
      // Gathered whole, so that trailing zeros in the list are not stored.
      std::array<double, course::kSessionSlots> slots{};
      for (std::size_t i = 0; i < n; ++i) slots[i] = dates.At(i).AsDouble();
      e->SessionDates = slots;
    }
    e->Phases = Phases("phases");
    e->AuxWord = Integer<std::uint16_t>("aux_word");
    e->FirstFigure = Integer<std::uint16_t>("first_figure");
    e->LastFigure = Integer<std::uint8_t>("last_figure");
    if (Has("texts")) {
      const Reader texts = At("texts");
      const std::size_t n = texts.ArraySize(CourseEntry::TextSlotCount());
      // EntryToJson writes a "texts" list for each entry, empty when there are none, so an empty
      // list has to pass under any name.
      if (n > 0 && !course::IsSpiritualBlock(e->Name)) {
        texts.Fail("only the entry named \"Блок духовной терапии\" stores texts");
      }
      for (std::size_t i = 0; i < n; ++i) e->AddText(texts.At(i).Utf16());
    }
    return e;
  }

 private:
  const json& m_node;
  std::string m_path;
};

}  // namespace

// JSON has no numbers for these values and the library would write them as null, which Reader
// takes as missing and turns into 0. The strings are the ones Reader::AsDouble accepts.
json DoubleToJson(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

json CourseToJson(const course::Course& course) {
  const bool arc4 = course.IsArc4();
  json entries = json::array();
  for (const auto& e : course.Items) entries.push_back(EntryToJson(*e));
  json extra = nullptr;
  if (course.ExtraBlock) {
    extra = {{"phases", PhasesToJson(course.ExtraBlock->Phases)},
             {"value_block", HexOf(course.ExtraBlock->ValueBlock)}};
  }
  return {
      {"file", platform::Utf8Of(course.SourcePath)},
      {"kind", KindName(arc4)},
      {"readable", course.LastLoadResult == course::LoadResult::Ok},
      {"title", platform::Cp1251ToUtf8(course.Title)},
      {"year_shift", DoubleToJson(course.YearShift)},
      {"entry_count", course.EntryCount()},
      {"remaining_sessions", course::RemainingSessions(course)},
      {"complete", course::IsComplete(course)},
      {"entries", entries},
      {"extra_block", extra},
  };
}

// The course must already know its layout, since IsArc4 decides what is kept. Warnings are
// appended to what the string holds; a refusal is thrown as CourseJsonError.
void CourseFromJson(const json& root, course::Course& course, std::string& warnings) {
  const Reader r(root, "$");
  r.ExpectObject();
  const bool arc4 = course.IsArc4();

  // Build everything first, so that a refusal leaves the course untouched.
  std::string title = r.Cp1251("title");
  const double yearShift = r.Double("year_shift");
  std::vector<std::unique_ptr<CourseEntry>> items;
  if (r.Has("entries")) {
    const Reader list = r.At("entries");
    const std::size_t n = list.ArraySize(0xFFFF);
    for (std::size_t i = 0; i < n; ++i) items.push_back(list.At(i).Entry());
  }
  std::unique_ptr<CourseEntry> extra;
  if (r.Has("extra_block")) {
    const Reader x = r.At("extra_block");
    x.ExpectObject();
    extra = std::make_unique<CourseEntry>("Luxe", 0, 0, 0);
    extra->Phases = x.Phases("phases");
    extra->ValueBlock = x.ValueBlock("value_block");
  }

  // The layout follows the course and not this field: a valid kind that disagrees only warns,
  // while an unknown one is refused.
  if (r.Has("kind")) {
    const std::string kind = r.Utf8("kind");
    if (kind != "arc4" && kind != "short") r.At("kind").Fail("expected \"arc4\" or \"short\"");
    if (kind != KindName(arc4)) {
      warnings += "kind \"" + kind + "\" ignored: the file name " +
                  platform::Utf8Of(course.SourcePath.filename()) + " selects the " +
                  KindName(arc4) + " layout\n";
    }
  }
  if (!arc4 && (extra || yearShift != 0)) {
    warnings += "year_shift and extra_block are not stored in the short layout\n";
  }
  // The title is in Windows-1251 by now, one byte per character, so size() counts characters.
  if (title.size() > 100) warnings += "title cut to its first 100 characters\n";
  for (const auto& e : items) {
    if (e->Name.size() > 100) warnings += "entry name cut to its first 100 characters\n";
  }

  // No check follows from here on, so the four members change together.
  course.Title = std::move(title);
  course.YearShift = arc4 ? yearShift : 0;
  course.Items = std::move(items);
  // The short layout drops the extra block, and an .arc4 course without one in the JSON gets a
  // fresh one, so that it ends up with a block either way.
  course.ExtraBlock = arc4 ? std::move(extra) : nullptr;
  if (arc4 && !course.ExtraBlock)
    course.ExtraBlock = std::make_unique<CourseEntry>("Luxe", 0, 0, 0);
}

}  // namespace varnel::tools
