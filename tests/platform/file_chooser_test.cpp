/*
 * Exercises the text handling behind a file dialog's filters and the handover from one dialog to
 * another. The filter functions turn strings into values and are compared directly. For the
 * handover, two scripted choosers are given to a FallbackFileChooser, which owns them, so their
 * call counts live in the test and stay readable from outside.
 */
#include "platform/file_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::tests {

using platform::FileChooserError;
using platform::FileChooserRequest;
using platform::FileChooserUnavailable;
namespace {

TEST(FileFilters, PairsOfANameAndItsPatterns) {
  // Names and patterns alternate between the bars. The five pieces here make two filters, and the
  // fifth, a name with no patterns after it, is dropped. Semicolons split a pattern piece but not
  // a name.
  const auto filters = platform::FileFilters(
      "Varnel Therapy Files (*.dat4)|*.dat4|Old (*.tk6;*.arc4)|*.tk6;*.arc4|Dangling");
  // Asserted rather than expected, because the lines below index both filters.
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Varnel Therapy Files (*.dat4)");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.dat4"});
  EXPECT_EQ(filters[1].name, "Old (*.tk6;*.arc4)");
  EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.tk6", "*.arc4"}));
  EXPECT_TRUE(platform::FileFilters("").empty());
  EXPECT_TRUE(platform::FileFilters("Only a name").empty());
}

// A letter becomes a bracket pair with the lower case first, so "*.dat4" and "*.DAT4" give the
// same text. Digits, wildcards and punctuation pass through.
TEST(CaseBlindPattern, EveryAsciiLetterEitherWay) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"*.dat4", "*.[dD][aA][tT]4"},
      {"*.DAT4", "*.[dD][aA][tT]4"},
      {"*.Tk6", "*.[tT][kK]6"},
      {"*", "*"},
      {"?_1-*.z", "?_1-*.[zZ]"},
      // Not ASCII: left as it is.
      {"курс*.dat4", "курс*.[dD][aA][tT]4"},
      // Brackets of its own: not ours to widen.
      {"*.[dt]at", "*.[dt]at"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(platform::CaseBlindPattern(c.pattern), c.expected);
  }
}

// Answers as told, or fails as told, and counts its calls.
class ScriptedChooser : public platform::FileChooser {
 public:
  enum class Does { Choose, Cancel, Unavailable, Fail };
  // The counter is held by reference and must outlive the chooser.
  explicit ScriptedChooser(Does does, int& calls) : m_does(does), m_calls(calls) {}
  std::optional<std::filesystem::path> ChooseFileToOpen(const FileChooserRequest&) override {
    ++m_calls;
    switch (m_does) {
      case Does::Choose: return std::filesystem::path("/chosen.dat4");
      case Does::Cancel: return std::nullopt;
      case Does::Unavailable: throw FileChooserUnavailable("not here");
      // Leaves the switch for the throw below it.
      case Does::Fail: break;
    }
    throw FileChooserError("broke");
  }

 private:
  Does m_does;
  int& m_calls;
};

// The fallback is shown only when the first dialog could not be: what the
// user did in the first, or a failure of it, stands.
TEST(FallbackFileChooser, AsksTheSecondOnlyWhenTheFirstIsUnavailable) {
  using Does = ScriptedChooser::Does;
  enum class Outcome { Chosen, Cancelled, Unavailable, Failed };
  const struct {
    Does first;
    Does fallback;
    int fallbackCalls;
    Outcome outcome;
  } cases[] = {
      {Does::Choose, Does::Choose, 0, Outcome::Chosen},
      {Does::Cancel, Does::Choose, 0, Outcome::Cancelled},
      {Does::Fail, Does::Choose, 0, Outcome::Failed},
      {Does::Unavailable, Does::Choose, 1, Outcome::Chosen},
      {Does::Unavailable, Does::Cancel, 1, Outcome::Cancelled},
      {Does::Unavailable, Does::Unavailable, 1, Outcome::Unavailable},
      {Does::Unavailable, Does::Fail, 1, Outcome::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "first " << int(c.first) << ", fallback " << int(c.fallback));
    // Declared before the chooser, whose doubles refer to them until it is destroyed.
    int firstCalls = 0;
    int fallbackCalls = 0;
    platform::FallbackFileChooser chooser(
        std::make_unique<ScriptedChooser>(c.first, firstCalls),
        std::make_unique<ScriptedChooser>(c.fallback, fallbackCalls));
    Outcome outcome;
    try {
      // An empty result means the user cancelled, which is an answer and not an error.
      outcome = chooser.ChooseFileToOpen({}) ? Outcome::Chosen : Outcome::Cancelled;
    } catch (const FileChooserUnavailable&) {
      // Kept apart from a failure, so that a fallback which is unavailable too is told from one
      // that broke.
      outcome = Outcome::Unavailable;
    } catch (const FileChooserError&) {
      outcome = Outcome::Failed;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(fallbackCalls, c.fallbackCalls);
  }
}

}  // namespace
}  // namespace varnel::tests
