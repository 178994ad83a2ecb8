#pragma once
// Small resource modules made in memory. The tests know where each field of
// them is, so they can damage one field at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "backends/pe/pe_format.h"
#include "base/little_endian.h"

namespace varnel::tests {

struct PeResource {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t language = 0;
  std::uint32_t type = pe::kResourceTypeRcData;
};

struct PeFile {
  std::vector<std::uint8_t> bytes;

  // File offsets of the fields the tests damage.
  std::size_t peHeader = 0;  // the "PE\0\0" signature
  std::size_t fileHeader = 0;
  std::size_t optionalHeader = 0;
  std::size_t resourceDirectory = 0;  // its data-directory entry: RVA, size
  std::size_t sectionHeader = 0;      // the only section
  std::uint32_t sectionRva = 0;
  std::uint32_t sectionSize = 0;  // the tree and the data, without padding
  std::size_t tree = 0;           // the root directory
  // Per resource, in the order given: its entry in the root, in its type's
  // directory and in its language directory, its data entry, and the
  // directories that hold the last two (all file offsets).
  struct Entries {
    std::size_t type = 0, name = 0, language = 0, data = 0;
    std::size_t names = 0, languages = 0;
  };
  std::vector<Entries> resources;

  void Put16(std::size_t at, std::uint16_t v) { base::little_endian::PutU16(bytes, at, v); }
  void Put32(std::size_t at, std::uint32_t v) { base::little_endian::PutU32(bytes, at, v); }
  std::uint16_t Get16(std::size_t at) const { return base::little_endian::GetU16(bytes, at); }
  std::uint32_t Get32(std::size_t at) const { return base::little_endian::GetU32(bytes, at); }
  // Offset of a field of the tree, as the tree's own entries give it.
  std::uint32_t InTree(std::size_t fileOffset) const {
    return static_cast<std::uint32_t>(fileOffset - tree);
  }
};

// A module with one section holding the resource tree and, after it, the
// resources' bytes in the order given, each starting on 8 bytes; the last one
// ends the section exactly. Same type and number given twice: two languages.
inline PeFile BuildPe(const std::vector<PeResource>& resources, bool pe32Plus = true) {
  using namespace pe;
  constexpr std::uint32_t kFileAlignment = 0x200;
  constexpr std::uint32_t kSectionRva = 0x1000;
  PeFile f;

  // The tree's shape: types, then numbers within a type, then languages.
  struct Group {
    std::uint32_t type, id;
    std::vector<std::size_t> members;
  };
  std::vector<std::uint32_t> types;
  std::vector<Group> groups;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const PeResource& r = resources[i];
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.type == r.type && x.id == r.id; });
    if (g == groups.end())
      groups.push_back({r.type, r.id, {i}});
    else
      g->members.push_back(i);
  }

  const std::uint32_t optionalSize =
      pe32Plus ? pe::kPe32PlusDataDirectories + 16 * pe::kDataDirectorySize
               : pe::kPe32DataDirectories + 16 * pe::kDataDirectorySize;
  f.peHeader = pe::kDosHeaderSize;
  f.fileHeader = f.peHeader + pe::kSignatureSize;
  f.optionalHeader = f.fileHeader + pe::kFileHeaderSize;
  f.resourceDirectory = f.optionalHeader +
                        (pe32Plus ? pe::kPe32PlusDataDirectories : pe::kPe32DataDirectories) +
                        pe::kResourceDirectoryIndex * pe::kDataDirectorySize;
  f.sectionHeader = f.optionalHeader + optionalSize;
  f.tree = kFileAlignment;
  f.sectionRva = kSectionRva;
  f.resources.resize(resources.size());

  // Lay the tree out: root, type directories, language directories, data
  // entries, then the data.
  std::uint32_t at =
      pe::kResDirHeaderSize + pe::kResDirEntrySize * static_cast<std::uint32_t>(types.size());
  std::vector<std::uint32_t> typeDirectory;
  for (std::uint32_t type : types) {
    typeDirectory.push_back(at);
    const auto ids =
        std::count_if(groups.begin(), groups.end(), [&](const Group& g) { return g.type == type; });
    at += pe::kResDirHeaderSize + pe::kResDirEntrySize * static_cast<std::uint32_t>(ids);
  }
  std::vector<std::uint32_t> languageDirectory;
  for (const Group& g : groups) {
    languageDirectory.push_back(at);
    at +=
        pe::kResDirHeaderSize + pe::kResDirEntrySize * static_cast<std::uint32_t>(g.members.size());
  }
  std::vector<std::uint32_t> dataEntry, data;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    dataEntry.push_back(at);
    at += pe::kResDataEntrySize;
  }
  for (const PeResource& r : resources) {
    at = (at + 7) & ~7u;
    data.push_back(at);
    at += static_cast<std::uint32_t>(r.bytes.size());
  }
  f.sectionSize = at;
  const std::uint32_t rawSize = (at + kFileAlignment - 1) / kFileAlignment * kFileAlignment;
  f.bytes.assign(f.tree + rawSize, 0);

  // Headers.
  f.Put16(0, pe::kDosMagic);
  f.Put32(pe::kDosNewHeaderOffset, static_cast<std::uint32_t>(f.peHeader));
  f.Put32(f.peHeader, pe::kPeSignature);
  f.Put16(f.fileHeader + pe::kFileMachine, pe32Plus ? 0x8664 : 0x14C);
  f.Put16(f.fileHeader + pe::kFileNumberOfSections, 1);
  f.Put16(f.fileHeader + pe::kFileSizeOfOptionalHeader, static_cast<std::uint16_t>(optionalSize));
  f.Put16(f.optionalHeader + pe::kOptMagic, pe32Plus ? pe::kMagicPe32Plus : pe::kMagicPe32);
  f.Put32(f.optionalHeader +
              (pe32Plus ? pe::kPe32PlusNumberOfRvaAndSizes : pe::kPe32NumberOfRvaAndSizes),
          16);
  f.Put32(f.resourceDirectory, kSectionRva);
  f.Put32(f.resourceDirectory + 4, f.sectionSize);
  const char sectionName[] = ".rsrc";
  std::copy(sectionName, sectionName + 5,
            f.bytes.begin() + static_cast<std::ptrdiff_t>(f.sectionHeader + pe::kSectionName));
  f.Put32(f.sectionHeader + pe::kSectionVirtualSize, f.sectionSize);
  f.Put32(f.sectionHeader + pe::kSectionVirtualAddress, kSectionRva);
  f.Put32(f.sectionHeader + pe::kSectionSizeOfRawData, rawSize);
  f.Put32(f.sectionHeader + pe::kSectionPointerToRawData, static_cast<std::uint32_t>(f.tree));

  // The tree.
  const auto directory = [&](std::uint32_t offset, std::size_t ids) {
    f.Put16(f.tree + offset + pe::kResDirNumberOfIdEntries, static_cast<std::uint16_t>(ids));
    return f.tree + offset + pe::kResDirHeaderSize;
  };
  const auto entry = [&](std::size_t fileOffset, std::uint32_t name, std::uint32_t offset) {
    f.Put32(fileOffset + pe::kResEntryName, name);
    f.Put32(fileOffset + pe::kResEntryOffset, offset);
  };
  std::size_t rootEntry = directory(0, types.size());
  for (std::size_t t = 0; t < types.size(); ++t, rootEntry += pe::kResDirEntrySize) {
    entry(rootEntry, types[t], typeDirectory[t] | pe::kResOffsetIsDirectory);
    const std::size_t ids = static_cast<std::size_t>(std::count_if(
        groups.begin(), groups.end(), [&](const Group& g) { return g.type == types[t]; }));
    std::size_t nameEntry = directory(typeDirectory[t], ids);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].type != types[t]) continue;
      entry(nameEntry, groups[g].id, languageDirectory[g] | pe::kResOffsetIsDirectory);
      std::size_t languageEntry = directory(languageDirectory[g], groups[g].members.size());
      for (std::size_t i : groups[g].members) {
        entry(languageEntry, resources[i].language, dataEntry[i]);
        f.resources[i] = {rootEntry,
                          nameEntry,
                          languageEntry,
                          f.tree + dataEntry[i],
                          f.tree + typeDirectory[t],
                          f.tree + languageDirectory[g]};
        languageEntry += pe::kResDirEntrySize;
      }
      nameEntry += pe::kResDirEntrySize;
    }
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    f.Put32(f.tree + dataEntry[i] + pe::kResDataRva, kSectionRva + data[i]);
    f.Put32(f.tree + dataEntry[i] + pe::kResDataSize,
            static_cast<std::uint32_t>(resources[i].bytes.size()));
    std::copy(resources[i].bytes.begin(), resources[i].bytes.end(),
              f.bytes.begin() + static_cast<std::ptrdiff_t>(f.tree + data[i]));
  }
  return f;
}

}  // namespace varnel::tests