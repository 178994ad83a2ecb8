// The resource library the build makes, against icoutils' wrestool, an
// independent reader of PE resources, run as a host program (Linux only).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/resource_module.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kLibrary = VARNEL_SKIN_LIBRARY;

// Standard output of a command; nullopt when it fails.
std::optional<std::string> Output(const std::string& command) {
  // popen hands the command to the shell, so paths in it have to be quoted.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  // Appending by count keeps zero bytes, which extracted resources may contain.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A status other than 0 discards what was read, so partial output is never taken for a result.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(SkinLibrary, WrestoolListsThirteenRawDataResourcesNumberedOneToThirteen) {
  const auto listing = Output(std::string(VARNEL_WRESTOOL) + " -l " + Quoted(kLibrary));
  ASSERT_TRUE(listing) << "wrestool cannot read " << kLibrary;
  // Only numeric types and names match, so a resource named by a string would be left out of the
  // count.
  const std::regex line(R"(--type=(\d+) --name=(\d+) --language=\d+)");
  std::set<int> numbers;
  int count = 0;
  for (std::sregex_iterator m(listing->begin(), listing->end(), line), end; m != end; ++m) {
    EXPECT_EQ((*m)[1], "10") << m->str();
    numbers.insert(std::stoi((*m)[2]));
    ++count;
  }
  // The count catches what the set hides: a number listed twice would leave 13 members but make 14
  // matches.
  EXPECT_EQ(count, 13) << *listing;
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(SkinLibrary, OurReaderGivesTheBytesWrestoolExtracts) {
  const auto library = ResourceModule::Open(kLibrary);
  for (int id = 1; id <= 13; ++id) {
    const auto theirs =
        Output(std::string(VARNEL_WRESTOOL) + " -x --raw --type=10 --name=" + std::to_string(id) +
               " " + Quoted(kLibrary));
    ASSERT_TRUE(theirs) << id;
    const auto ours = library->RcData(id);
    ASSERT_TRUE(ours) << id;
    // Without this, an empty resource and an extraction that printed nothing would compare equal
    // and pass.
    EXPECT_FALSE(ours->empty()) << id;
    EXPECT_EQ(*ours, Bytes(theirs->begin(), theirs->end())) << id;
  }
  // One past the last number gives nullopt, not an error.
  EXPECT_FALSE(library->RcData(14));
}

}  // namespace
}  // namespace varnel::tests
