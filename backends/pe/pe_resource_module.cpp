// The resource library read straight from its PE file. Nothing in the file is
// trusted: every offset and length is checked against the bytes that are
// there, in 64-bit arithmetic, before anything is read or allocated.

#include "platform/resource_module.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "backends/pe/pe_format.h"
#include "base/little_endian.h"
#include "platform/files.h"

namespace varnel::platform {

using pe::kResDirHeaderSize;

namespace {

namespace fs = std::filesystem;

// Turns an RVA into a file offset: rawOffset + (rva - virtualAddress), valid only for the first
// mappedSize bytes. With virtualAddress 0x3000 and rawOffset 0x800, RVA 0x3010 is at file offset
// 0x810.
struct Section {
  std::uint32_t virtualAddress = 0;
  // The part of the section that is both in memory and in the file.
  std::uint32_t mappedSize = 0;
  std::uint32_t rawOffset = 0;
};

// Both fields are kept as read, with the flag in their top bit still set, so a user has to test or
// mask that bit first.
struct DirectoryEntry {
  std::uint32_t name = 0;
  std::uint32_t offset = 0;
};

class PeResourceModule final : public ResourceModule {
 public:
  PeResourceModule(std::vector<std::uint8_t> bytes, std::string name)
      : m_bytes(std::move(bytes)), m_name(std::move(name)) {
    ReadHeaders();
  }

  std::optional<std::vector<std::uint8_t>> RcData(int id) const override;

 private:
  [[noreturn]] void Fail(std::string_view what) const {
    throw ResourceError("Resource library \"" + m_name + "\": " + std::string(what));
  }

  bool Fits(std::uint64_t offset, std::uint64_t length) const {
    return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
  }
  std::uint16_t U16(std::uint64_t offset) const {
    if (!Fits(offset, 2)) Fail("the file is truncated");
    return base::little_endian::GetU16(m_bytes.data() + offset);
  }
  std::uint32_t U32(std::uint64_t offset) const {
    if (!Fits(offset, 4)) Fail("the file is truncated");
    return base::little_endian::GetU32(m_bytes.data() + offset);
  }

  void ReadHeaders();
  const Section* SectionHolding(std::uint32_t rva, std::uint64_t size) const;

  // Offsets below are relative to the root of the resource tree; the tree may
  // not reach past the end of the section that holds its root.
  bool InTree(std::uint64_t offset, std::uint64_t length) const {
    // A range that passes is inside the file too, because ReadHeaders has checked the holding
    // section's mapped bytes with Fits.
    return offset <= m_treeSize && length <= m_treeSize - offset;
  }
  std::vector<DirectoryEntry> Entries(std::uint32_t directory, int resource) const;
  std::uint32_t Subdirectory(const DirectoryEntry& entry, std::span<const std::uint32_t> path,
                             int resource) const;

  std::vector<std::uint8_t> m_bytes;
  std::string m_name;
  std::vector<Section> m_sections;
  bool m_hasResources = false;
  std::uint64_t m_treeOffset = 0;  // file offset of the root directory
  // Runs from the root to the end of the section's mapped bytes; the size given in the data
  // directory does not limit it.
  std::uint64_t m_treeSize = 0;
};

void PeResourceModule::ReadHeaders() {
  using namespace pe;
  if (m_bytes.size() < pe::kDosHeaderSize) Fail("the file is too small to be a Windows module");
  if (U16(0) != pe::kDosMagic) Fail("not a Windows module (no MZ signature)");

  const std::uint64_t peHeader = U32(pe::kDosNewHeaderOffset);
  if (!Fits(peHeader, pe::kSignatureSize + pe::kFileHeaderSize))
    Fail("the PE header lies past the end of the file");
  if (U32(peHeader) != pe::kPeSignature) Fail("not a PE file (no PE signature)");

  const std::uint64_t fileHeader = peHeader + pe::kSignatureSize;
  const std::uint32_t sectionCount = U16(fileHeader + pe::kFileNumberOfSections);
  const std::uint32_t optionalSize = U16(fileHeader + pe::kFileSizeOfOptionalHeader);
  const std::uint64_t optional = fileHeader + pe::kFileHeaderSize;
  if (!Fits(optional, optionalSize)) Fail("the optional header lies past the end of the file");
  if (optionalSize < 2) Fail("the optional header is missing");

  std::uint32_t countField = 0;
  std::uint32_t directories = 0;
  switch (U16(optional + pe::kOptMagic)) {
    case pe::kMagicPe32:
      countField = pe::kPe32NumberOfRvaAndSizes;
      directories = pe::kPe32DataDirectories;
      break;
    case pe::kMagicPe32Plus:
      countField = pe::kPe32PlusNumberOfRvaAndSizes;
      directories = pe::kPe32PlusDataDirectories;
      break;
    default: Fail("unknown optional header kind");
  }

  // A module without a resource directory entry is valid; it has no resources.
  std::uint32_t resourceRva = 0;
  std::uint32_t resourceSize = 0;
  const std::uint64_t resourceEntry =
      std::uint64_t{directories} + pe::kResourceDirectoryIndex * pe::kDataDirectorySize;
  if (optionalSize >= std::uint64_t{countField} + 4 &&
      U32(optional + countField) > pe::kResourceDirectoryIndex &&
      optionalSize >= resourceEntry + pe::kDataDirectorySize) {
    resourceRva = U32(optional + resourceEntry);
    resourceSize = U32(optional + resourceEntry + 4);
  }

  const std::uint64_t table = optional + optionalSize;
  if (!Fits(table, std::uint64_t{sectionCount} * pe::kSectionHeaderSize))
    Fail("the section table lies past the end of the file");
  m_sections.reserve(sectionCount);
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t header = table + std::uint64_t{i} * pe::kSectionHeaderSize;
    const std::uint32_t virtualSize = U32(header + pe::kSectionVirtualSize);
    const std::uint32_t rawSize = U32(header + pe::kSectionSizeOfRawData);
    Section section;
    section.virtualAddress = U32(header + pe::kSectionVirtualAddress);
    section.rawOffset = U32(header + pe::kSectionPointerToRawData);
    // Raw data is padded to the file alignment; bytes past the virtual size are
    // not part of the section in memory. Old linkers leave the virtual size 0.
    section.mappedSize = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
    if (!Fits(section.rawOffset, section.mappedSize))
      Fail("section " + std::to_string(i + 1) + " lies past the end of the file");
    m_sections.push_back(section);
  }

  if (resourceRva == 0 && resourceSize == 0) return;
  const Section* holder = SectionHolding(resourceRva, kResDirHeaderSize);
  if (holder == nullptr) Fail("the resource directory lies outside every section");
  m_hasResources = true;
  const std::uint32_t intoSection = resourceRva - holder->virtualAddress;
  m_treeOffset = std::uint64_t{holder->rawOffset} + intoSection;
  m_treeSize = std::uint64_t{holder->mappedSize} - intoSection;
}

// Gives the first section in table order that holds the whole range, or null; a range running
// across two sections is not found. The sums are 64-bit so that an RVA near 4 GiB cannot wrap
// round to a low address.
const Section* PeResourceModule::SectionHolding(std::uint32_t rva, std::uint64_t size) const {
  // An empty range may sit right at a section's end.
  for (const Section& s : m_sections) {
    if (rva >= s.virtualAddress &&
        std::uint64_t{rva} + size <= std::uint64_t{s.virtualAddress} + s.mappedSize)
      return &s;
  }
  return nullptr;
}

std::vector<DirectoryEntry> PeResourceModule::Entries(std::uint32_t directory, int resource) const {
  using namespace pe;
  const auto damaged = [&](std::string_view what) {
    Fail("the directory of resource " + std::to_string(resource) + " " + std::string(what));
  };
  if (!InTree(directory, kResDirHeaderSize)) damaged("lies outside the resource section");
  const std::uint64_t at = m_treeOffset + directory;
  const std::uint64_t count = std::uint64_t{U16(at + pe::kResDirNumberOfNamedEntries)} +
                              U16(at + pe::kResDirNumberOfIdEntries);
  // The count is checked against the section before it sizes anything.
  if (!InTree(std::uint64_t{directory} + kResDirHeaderSize, count * pe::kResDirEntrySize))
    damaged("has more entries than its section holds");
  std::vector<DirectoryEntry> entries(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = at + kResDirHeaderSize + i * pe::kResDirEntrySize;
    entries[i] = {U32(entry + pe::kResEntryName), U32(entry + pe::kResEntryOffset)};
  }
  return entries;
}

std::uint32_t PeResourceModule::Subdirectory(const DirectoryEntry& entry,
                                             std::span<const std::uint32_t> path,
                                             int resource) const {
  using namespace pe;
  if ((entry.offset & pe::kResOffsetIsDirectory) == 0)
    Fail("the directory of resource " + std::to_string(resource) + " is missing a level");
  const std::uint32_t directory = entry.offset & ~pe::kResOffsetIsDirectory;
  // The tree has a fixed depth, so only a link back to a directory on the path
  // could make a loop; such a tree is damaged.
  if (std::find(path.begin(), path.end(), directory) != path.end())
    Fail("the directory of resource " + std::to_string(resource) + " loops back on itself");
  return directory;
}

std::optional<std::vector<std::uint8_t>> PeResourceModule::RcData(int id) const {
  using namespace pe;
  // Resources are numbered with 16 bits; 0 stands for no number.
  if (id < 1 || id > 0xFFFF || !m_hasResources) return std::nullopt;
  const auto find = [&](std::uint32_t directory, std::uint32_t number) {
    std::optional<DirectoryEntry> found;
    for (const DirectoryEntry& e : Entries(directory, id)) {
      if ((e.name & pe::kResNameIsString) == 0 && e.name == number) {
        found = e;
        break;
      }
    }
    return found;
  };

  const std::uint32_t root = 0;
  const auto type = find(root, pe::kResourceTypeRcData);
  if (!type) return std::nullopt;
  const std::uint32_t typePath[] = {root};
  const std::uint32_t names = Subdirectory(*type, typePath, id);

  const auto name = find(names, static_cast<std::uint32_t>(id));
  if (!name) return std::nullopt;
  const std::uint32_t namePath[] = {root, names};
  const std::uint32_t languages = Subdirectory(*name, namePath, id);

  // Each language has its own copy of a resource; the first one is taken.
  const std::vector<DirectoryEntry> copies = Entries(languages, id);
  if (copies.empty()) return std::nullopt;
  const std::uint32_t leaf = copies.front().offset;
  const std::string what = "resource " + std::to_string(id);
  if ((leaf & pe::kResOffsetIsDirectory) != 0) Fail("the directory of " + what + " is too deep");
  if (!InTree(leaf, pe::kResDataEntrySize))
    Fail("the data entry of " + what + " lies outside the resource section");

  const std::uint32_t rva = U32(m_treeOffset + leaf + pe::kResDataRva);
  const std::uint32_t size = U32(m_treeOffset + leaf + pe::kResDataSize);
  if (size > kMaxResourceSize) Fail(what + " is too large (" + std::to_string(size) + " bytes)");
  const Section* holder = SectionHolding(rva, size);
  if (holder == nullptr) Fail("the bytes of " + what + " lie outside every section");
  const std::uint64_t begin = std::uint64_t{holder->rawOffset} + (rva - holder->virtualAddress);
  if (!Fits(begin, size)) Fail("the bytes of " + what + " lie past the end of the file");
  return std::vector<std::uint8_t>(m_bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                   m_bytes.begin() + static_cast<std::ptrdiff_t>(begin + size));
}

}  // namespace

// The name serves only for error messages. The constructor's ResourceError passes through to the
// caller, so the result is never null.
std::unique_ptr<ResourceModule> ResourceModule::OpenFromBytes(std::vector<std::uint8_t> bytes,
                                                              std::string name) {
  if (bytes.size() > kMaxFileSize)
    throw ResourceError("Resource library \"" + name + "\": the file is too large");
  return std::make_unique<PeResourceModule>(std::move(bytes), std::move(name));
}

std::unique_ptr<ResourceModule> ResourceModule::Open(const fs::path& path) {
  const std::string name = path.string();
  WholeFile file = ReadWholeFile(path, kMaxFileSize);
  if (!file) {
    throw ResourceError(
        "Resource library \"" + name + "\": the file " +
        (file.outcome == WholeFile::Outcome::Missing ? "does not exist" : file.failure));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  return OpenFromBytes({bytes, bytes + file.bytes.size()}, name);
}

}  // namespace varnel::platform
