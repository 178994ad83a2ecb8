#pragma once
// The bytes of a course file: the reader and the writer side by side, agreeing
// on one table of offsets (course_layout.h). Course::Load and Save are thin
// wrappers that add the file handling.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "course/course.h"

namespace varnel::course {

// Where the reader takes its bytes from. A read past the end returns fewer
// bytes; the reader treats the missing ones as zero.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`; returns how many were read.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  // Bytes left to read (bounds text lengths so that a hostile length never
  // allocates more than the file holds).
  virtual std::uint64_t Remaining() const = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override;
  std::uint64_t Remaining() const override { return m_bytes.size() - m_pos; }

 private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

// Reads a course in the layout chosen by `arc4` into `course`, replacing its
// Title and Items and, for .arc4, its YearShift and ExtraBlock. Returns BadMark
// (course untouched) when the header's mark is not 555. Bytes past the end of
// the input read as zero; text lengths are bounded by Remaining().
LoadResult DecodeCourse(ByteSource& source, bool arc4, Course& course);

// The bytes Save writes for the course in the layout chosen by `arc4`.
std::vector<std::uint8_t> EncodeCourse(const Course& course, bool arc4);

}  // namespace varnel::course
