/*
 * Checks the resource reader against the library the build makes and against small modules built
 * in memory, whose field offsets are known. An in-memory module goes from BuildPe, through a
 * function that damages it in some tests, to Verify, which opens the bytes and compares RcData for
 * a list of ids with the outcome wanted. The order of kResources matters, because the damage
 * functions pick resources by position: index 0 is id 1 and index 1 is id 2.
 */
#include "platform/resource_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/pe/pe_format.h"
#include "tests/backends/pe/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using pe::kDosHeaderSize;
using pe::kDosNewHeaderOffset;
using pe::kFileHeaderSize;
using pe::kFileNumberOfSections;
using pe::kFileSizeOfOptionalHeader;
using pe::kFileTimeDateStamp;
using pe::kOptAddressOfEntryPoint;
using pe::kPe32PlusNumberOfRvaAndSizes;
using pe::kResDirNumberOfIdEntries;
using pe::kResDirNumberOfNamedEntries;
using pe::kResNameIsString;
using pe::kResOffsetIsDirectory;
using pe::kSectionName;
using pe::kSectionPointerToRawData;
using pe::kSignatureSize;
using platform::ResourceError;
using platform::ResourceModule;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kLibrary = VARNEL_SKIN_LIBRARY;

// Takes the characters without a terminating zero, so Text("second") is 6 bytes.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// --- The library the build makes (pe_wrestool_test.cpp reads it with wrestool)

TEST(SkinLibrary, HoldsOnlyResourcesWithoutEntryPointOrTimeStamp) {
  using namespace pe;
  // Only the bytes are filled in, to borrow the little-endian getters. The offset fields stay 0,
  // so the positions below are worked out from the file's own headers.
  PeFile f;
  f.bytes = tests::ReadBytes(kLibrary);
  // Ends the test here if the file is too short for the read of the new-header offset on the next
  // line.
  ASSERT_GT(f.bytes.size(), kDosHeaderSize);
  const std::size_t header = f.Get32(kDosNewHeaderOffset) + kSignatureSize;
  const std::size_t optional = header + kFileHeaderSize;
  EXPECT_EQ(f.Get32(header + kFileTimeDateStamp), 0u);
  EXPECT_EQ(f.Get32(optional + kOptAddressOfEntryPoint), 0u);
  EXPECT_EQ(f.Get16(header + kFileNumberOfSections), 1);
  const std::size_t section = optional + f.Get16(header + kFileSizeOfOptionalHeader);
  // The name field is 8 bytes padded with zeros, so both strings get an explicit length and the
  // three padding zeros are compared too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.bytes[section + kSectionName]), 8),
            std::string(".rsrc\0\0\0", 8));
}

// --- Opening -----------------------------------------------------------------

TEST(ResourceModuleOpen, RefusesWhatIsNotAModuleFileNamingTheFile) {
  tests::TempDir dir;
  tests::WriteFile(dir / "text.dll",
                   "just some text, long enough for a DOS header........"
                   "...............................................");
  // Too large to be ours: refused from its size alone, before anything is read.
  const auto huge = dir / "huge.dll";
  tests::WriteFile(huge, "MZ");
  // Growing the two-byte file puts its size one byte over the limit without the test having to
  // supply that much data.
  std::filesystem::resize_file(huge, ResourceModule::kMaxFileSize + 1);
  const std::filesystem::path cases[] = {dir / "missing.dll", dir.path(), dir / "text.dll", huge};
  for (const auto& path : cases) {
    try {
      ResourceModule::Open(path);
      // This does not end the test, so the remaining paths are still tried.
      ADD_FAILURE() << "opened " << path;
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

// --- Reading a module whose every field we know -----------------------------

enum class Want { kBytes, kEmpty, kMissing, kError };
struct Check {
  int id;
  Want want;
};

// Resource 5 has another type; resource 3 is empty and ends the section.
const std::vector<PeResource> kResources = {
    {1, Text("the first resource, a little longer than the rest")},
    {2, Text("second")},
    {5, Text("an icon, not raw data"), 0, 3},
    {3, {}},
};

// The type is compared as well as the number, so id 5 gives the empty vector. The reference points
// into kResources or at the static, so it stays valid after the call.
const Bytes& Expected(int id) {
  for (const PeResource& r : kResources)
    if (static_cast<int>(r.id) == id && r.type == pe::kResourceTypeRcData) return r.bytes;
  static const Bytes none;
  return none;
}

// Runs the checks over a module; "open fails" when checks is empty.
void Verify(const Bytes& file, const std::vector<Check>& checks, const std::string& what) {
  std::unique_ptr<ResourceModule> module;
  try {
    // Opening has a try of its own, so a failure here is judged by whether checks is empty and
    // never counts as a failed read.
    module = ResourceModule::OpenFromBytes(file);
  } catch (const ResourceError&) {
    EXPECT_TRUE(checks.empty()) << what << ": opening failed";
    return;
  }
  EXPECT_FALSE(checks.empty()) << what << ": opened";
  for (const Check& c : checks) {
    const std::string label = what + ", resource " + std::to_string(c.id);
    try {
      // An optional holding no bytes differs from nullopt: in the intact module resource 3 must
      // give the first and resource 4 the second.
      const auto bytes = module->RcData(c.id);
      switch (c.want) {
        case Want::kBytes: EXPECT_EQ(bytes, Expected(c.id)) << label; break;
        case Want::kEmpty: EXPECT_EQ(bytes, Bytes{}) << label; break;
        case Want::kMissing: EXPECT_EQ(bytes, std::nullopt) << label; break;
        case Want::kError: ADD_FAILURE() << label << ": read"; break;
      }
    } catch (const ResourceError&) {
      EXPECT_EQ(c.want, Want::kError) << label << ": failed";
    }
  }
}

// Id 4 does not exist and id 5 has another type. The low 16 bits of 65537 are 1, so a lookup that
// narrowed the id would wrongly find resource 1.
const std::vector<Check> kIntact = {
    {1, Want::kBytes},   {2, Want::kBytes},   {3, Want::kEmpty},    {4, Want::kMissing},
    {5, Want::kMissing}, {0, Want::kMissing}, {-1, Want::kMissing}, {65536 + 1, Want::kMissing}};

// The two kinds keep their data directories at different offsets in the optional header, so the
// resource directory is found by a different route in each.
TEST(ResourceModuleRead, FindsRawDataByNumberInBothHeaderKinds) {
  for (bool pe32Plus : {true, false})
    Verify(BuildPe(kResources, pe32Plus).bytes, kIntact, pe32Plus ? "PE32+" : "PE32");
}

// Type and number are the same, so BuildPe puts both in one language directory in the order given.
// 0x419 is stored first although 0x409 is smaller, which pins the choice to stored order rather
// than to the lowest language.
TEST(ResourceModuleRead, TakesTheFirstLanguage) {
  const auto f = BuildPe({{1, Text("russian"), 0x419}, {1, Text("english"), 0x409}});
  EXPECT_EQ(ResourceModule::OpenFromBytes(f.bytes)->RcData(1), Text("russian"));
}

TEST(ResourceModuleRead, DamagedModulesFailCleanlyOrStillReadRight) {
  using namespace pe;
  // Used alone as an entry's offset, this means a directory at tree offset 0, which is the root,
  // and so makes a loop.
  constexpr std::uint32_t kDir = kResOffsetIsDirectory;
  struct Case {
    const char* name;
    std::function<void(PeFile&)> damage;
    std::vector<Check> checks;  // empty: opening fails
  };
  const std::vector<Check> kOpenFails;
  const std::vector<Check> kNone = {{1, Want::kMissing}, {3, Want::kMissing}};
  // Damage to resource 1 must stay with it: its neighbours are still read from the same module.
  const std::vector<Check> kFirstBroken = {{1, Want::kError}, {2, Want::kBytes}, {3, Want::kEmpty}};
  // In the entries of the tree, +4 is the offset field. In a data entry +4 is the size and +0 the
  // RVA, and in the data-directory entry +4 is the size again.
  const Case cases[] = {
      {"bad MZ", [](PeFile& f) { f.bytes[1] = 'X'; }, kOpenFails},
      {"new header past the end",
       [](PeFile& f) { f.Put32(kDosNewHeaderOffset, static_cast<std::uint32_t>(f.bytes.size())); },
       kOpenFails},
      {"new header near 4 GiB", [](PeFile& f) { f.Put32(kDosNewHeaderOffset, 0xFFFFFFFC); },
       kOpenFails},
      {"PE signature wrong", [](PeFile& f) { f.bytes[f.peHeader + 1] = 'X'; }, kOpenFails},
      {"unknown optional header", [](PeFile& f) { f.Put16(f.optionalHeader, 0x107); }, kOpenFails},
      {"optional header past the end",
       [](PeFile& f) { f.Put16(f.fileHeader + kFileSizeOfOptionalHeader, 0xFFFF); }, kOpenFails},
      {"section table past the end",
       [](PeFile& f) { f.Put16(f.fileHeader + kFileNumberOfSections, 0xFFFF); }, kOpenFails},
      {"section data past the end",
       [](PeFile& f) { f.Put32(f.sectionHeader + kSectionPointerToRawData, 0xFFFFFF00); },
       kOpenFails},
      {"resource directory outside every section",
       [](PeFile& f) { f.Put32(f.resourceDirectory, 0x9000); }, kOpenFails},
      {"resource directory in the section's last bytes",
       [](PeFile& f) { f.Put32(f.resourceDirectory, f.sectionRva + f.sectionSize - 8); },
       kOpenFails},
      {"no resource directory",
       [](PeFile& f) {
         // An RVA and size of 0 mean that the module has no resources, which is valid: it opens,
         // and each lookup finds nothing.
         f.Put32(f.resourceDirectory, 0);
         f.Put32(f.resourceDirectory + 4, 0);
       },
       kNone},
      {"too few data directories",
       [](PeFile& f) { f.Put32(f.optionalHeader + kPe32PlusNumberOfRvaAndSizes, 2); }, kNone},
      {"type entry loops to the root",
       [](PeFile& f) { f.Put32(f.resources[0].type + 4, kDir); },
       {{1, Want::kError}, {2, Want::kError}}},
      {"number entry loops to the root", [](PeFile& f) { f.Put32(f.resources[0].name + 4, kDir); },
       kFirstBroken},
      {"number entry loops to its own directory",
       [](PeFile& f) { f.Put32(f.resources[0].name + 4, f.InTree(f.resources[0].names) | kDir); },
       kFirstBroken},
      {"directory past the section",
       [](PeFile& f) { f.Put32(f.resources[0].name + 4, 0x7FFFFFF0 | kDir); }, kFirstBroken},
      {"number entry is a leaf",
       [](PeFile& f) { f.Put32(f.resources[0].name + 4, f.InTree(f.resources[0].data)); },
       kFirstBroken},
      {"language entry is a directory",
       [](PeFile& f) {
         // The tree has three levels, type, number and language, so a language entry must lead to
         // a data entry and not to a further directory.
         f.Put32(f.resources[0].language + 4, f.InTree(f.resources[0].languages) | kDir);
       },
       kFirstBroken},
      {"more entries than the section holds",
       [](PeFile& f) { f.Put16(f.tree + kResDirNumberOfNamedEntries, 0xFFFF); },
       {{1, Want::kError}, {3, Want::kError}}},
      {"no language",
       [](PeFile& f) { f.Put16(f.resources[0].languages + kResDirNumberOfIdEntries, 0); },
       {{1, Want::kMissing}, {2, Want::kBytes}}},
      {"data entry past the section",
       [](PeFile& f) { f.Put32(f.resources[0].language + 4, f.sectionSize - 8); }, kFirstBroken},
      {"size 0xFFFFFFFF", [](PeFile& f) { f.Put32(f.resources[0].data + 4, 0xFFFFFFFF); },
       kFirstBroken},
      {"size just over the cap",
       [](PeFile& f) { f.Put32(f.resources[0].data + 4, ResourceModule::kMaxResourceSize + 1); },
       kFirstBroken},
      {"bytes outside every section", [](PeFile& f) { f.Put32(f.resources[0].data, 0x50000); },
       kFirstBroken},
      {"bytes wrap around 4 GiB",
       [](PeFile& f) {
         // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, so an end computed in that width would look small
         // and pass a bounds check.
         f.Put32(f.resources[0].data, 0xFFFFFFF0);
         f.Put32(f.resources[0].data + 4, 0x20);
       },
       kFirstBroken},
      {"bytes one past the section end",
       [](PeFile& f) {
         // The section holds 344 bytes, so this address is 0x1158. The file is padded to 512 bytes
         // of raw data, so a byte does exist there, but it lies outside the section's virtual
         // size.
         f.Put32(f.resources[1].data, f.sectionRva + f.sectionSize);
         f.Put32(f.resources[1].data + 4, 1);
       },
       {{1, Want::kBytes}, {2, Want::kError}}},
      {"size 0 at the section end",
       [](PeFile& f) {
         // The same address with no bytes is allowed, since the range ends exactly where the
         // section does. Resource 3 lies there in the intact module too.
         f.Put32(f.resources[1].data, f.sectionRva + f.sectionSize);
         f.Put32(f.resources[1].data + 4, 0);
       },
       {{1, Want::kBytes}, {2, Want::kEmpty}, {3, Want::kEmpty}}},
      {"type given by name", [](PeFile& f) { f.Put32(f.resources[0].type, kResNameIsString | 10); },
       kNone},
      {"number given by name",
       [](PeFile& f) { f.Put32(f.resources[0].name, kResNameIsString | 1); },
       {{1, Want::kMissing}, {2, Want::kBytes}}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one case's damage does not carry over into the next.
    PeFile f = BuildPe(kResources);
    c.damage(f);
    Verify(f.bytes, c.checks, c.name);
  }
}

// Cut anywhere, a module opens and reads right or fails with ResourceError.
void VerifyPrefixes(const Bytes& file, std::size_t step) {
  // The uncut module is the reference and must open: an error here is outside the try below and
  // fails the test.
  const auto whole = ResourceModule::OpenFromBytes(file);
  for (std::size_t length = 0; length < file.size(); length += step) {
    const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    try {
      const auto module = ResourceModule::OpenFromBytes(prefix);
      // Ids 0 to 14 cover the numbers in kResources and the library's 1 to 13, with one unused id
      // on either side.
      for (int id = 0; id <= 14; ++id) EXPECT_EQ(module->RcData(id), whole->RcData(id)) << length;
    } catch (const ResourceError&) {
    }
  }
}

TEST(ResourceModuleRead, TruncatedModulesFailCleanlyOrStillReadRight) {
  VerifyPrefixes(BuildPe(kResources).bytes, 1);
  // The library is sampled rather than cut at every length. Because 61 is odd, the cuts (61, 122,
  // 183) do not keep to one alignment.
  VerifyPrefixes(tests::ReadBytes(kLibrary), 61);
}

}  // namespace
}  // namespace varnel::tests
