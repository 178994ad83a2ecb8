#pragma once
// Offsets and sizes of the parts of a PE file that the resource reader walks and
// the tests check. The reader and the tests' file builder share this one table.
// All numbers are little-endian.

#include <cstdint>

namespace varnel::pe {

// DOS header at offset 0.
inline constexpr std::uint16_t kDosMagic = 0x5A4D;  // "MZ"
inline constexpr std::uint32_t kDosHeaderSize = 64;
inline constexpr std::uint32_t kDosNewHeaderOffset = 0x3C;  // u32: where "PE\0\0" is

// At the new header offset: the signature, then the file header.
inline constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
inline constexpr std::uint32_t kSignatureSize = 4;

// File header, after the signature.
inline constexpr std::uint32_t kFileHeaderSize = 20;
inline constexpr std::uint32_t kFileMachine = 0;                // u16
inline constexpr std::uint32_t kFileNumberOfSections = 2;       // u16
inline constexpr std::uint32_t kFileTimeDateStamp = 4;          // u32
inline constexpr std::uint32_t kFileSizeOfOptionalHeader = 16;  // u16

// Optional header, after the file header; the section table follows it.
inline constexpr std::uint32_t kOptMagic = 0;  // u16
inline constexpr std::uint16_t kMagicPe32 = 0x10B;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;
inline constexpr std::uint32_t kOptAddressOfEntryPoint = 16;  // u32
// Number of data directories (u32) and the first directory, per kind.
inline constexpr std::uint32_t kPe32NumberOfRvaAndSizes = 92;
inline constexpr std::uint32_t kPe32DataDirectories = 96;
inline constexpr std::uint32_t kPe32PlusNumberOfRvaAndSizes = 108;
inline constexpr std::uint32_t kPe32PlusDataDirectories = 112;
inline constexpr std::uint32_t kDataDirectorySize = 8;  // u32 RVA, u32 size
inline constexpr std::uint32_t kResourceDirectoryIndex = 2;

// Section table entries.
inline constexpr std::uint32_t kSectionHeaderSize = 40;
inline constexpr std::uint32_t kSectionName = 0;               // 8 bytes, zero-padded
inline constexpr std::uint32_t kSectionVirtualSize = 8;        // u32
inline constexpr std::uint32_t kSectionVirtualAddress = 12;    // u32
inline constexpr std::uint32_t kSectionSizeOfRawData = 16;     // u32
inline constexpr std::uint32_t kSectionPointerToRawData = 20;  // u32

// Resource directory table: a header, then its named entries, then its entries
// with numbers.
inline constexpr std::uint32_t kResDirHeaderSize = 16;
inline constexpr std::uint32_t kResDirNumberOfNamedEntries = 12;  // u16
inline constexpr std::uint32_t kResDirNumberOfIdEntries = 14;     // u16
inline constexpr std::uint32_t kResDirEntrySize = 8;
inline constexpr std::uint32_t kResEntryName =
    0;  // u32: number, or name offset when kResNameIsString
inline constexpr std::uint32_t kResEntryOffset = 4;  // u32: from the directory's start
inline constexpr std::uint32_t kResNameIsString = 0x80000000;
inline constexpr std::uint32_t kResOffsetIsDirectory = 0x80000000;
// The leaf: where the bytes are (an RVA) and how many.
inline constexpr std::uint32_t kResDataEntrySize = 16;
inline constexpr std::uint32_t kResDataRva = 0;   // u32
inline constexpr std::uint32_t kResDataSize = 4;  // u32

inline constexpr std::uint32_t kResourceTypeRcData = 10;

}  // namespace varnel::pe
