#pragma once
// A fixed-length array of N values that stores only its front: the slots past
// the stored ones read as zero. An organ entry carries 70 session dates and a
// 320-byte value block, and almost all of them are zero, so a full array per
// entry would make a folder of courses cost many times what it holds.
//
// "Zero" means all bits zero: a -0.0 or a NaN is a value like any other and is
// stored, so that what is read from a file is written back bit for bit.
// Equality compares all N slots bit for bit, whatever is stored.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace varnel::course {

template <typename T, std::size_t N>
class ZeroTailArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(N > 0 && N <= std::numeric_limits<std::uint16_t>::max());

 public:
  using value_type = T;
  using size_type = std::size_t;

  // Walks all N slots, stored or not, handing out values.
  class const_iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = T;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;

    const_iterator() = default;
    T operator*() const { return (*m_owner)[m_index]; }
    const_iterator& operator++() {
      ++m_index;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++m_index;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_index == b.m_index;
    }

   private:
    friend class ZeroTailArray;
    const_iterator(const ZeroTailArray* owner, size_type index) : m_owner(owner), m_index(index) {}
    const ZeroTailArray* m_owner = nullptr;
    size_type m_index = 0;
  };
  using iterator = const_iterator;

  ZeroTailArray() noexcept = default;
  // Implicit on purpose: a whole array written back (as after stamping a copy)
  // is the same value, and stores only up to its last non-zero slot.
  ZeroTailArray(const std::array<T, N>& values) { Assign(values); }
  ZeroTailArray(const ZeroTailArray& other) { Assign(other.Stored()); }
  ZeroTailArray(ZeroTailArray&& other) noexcept
      : m_slots(std::move(other.m_slots)), m_stored(std::exchange(other.m_stored, 0)) {}
  ZeroTailArray& operator=(const ZeroTailArray& other) {
    if (this != &other) {
      Assign(other.Stored());
    }
    return *this;
  }
  ZeroTailArray& operator=(ZeroTailArray&& other) noexcept {
    m_slots = std::move(other.m_slots);
    m_stored = std::exchange(other.m_stored, 0);
    return *this;
  }
  ~ZeroTailArray() = default;

  static constexpr size_type size() noexcept { return N; }

  // Slot i (below N); zero past the stored slots.
  T operator[](size_type i) const noexcept { return i < m_stored ? m_slots[i] : T{}; }
  // Slot i (below N) for writing. Storage grows to hold it, so read through a
  // const object where nothing is written.
  T& operator[](size_type i) {
    if (i >= m_stored) {
      Grow(i + 1);
    }
    return m_slots[i];
  }

  // Replaces all N slots by `values` followed by zeros (at most N values).
  void Assign(std::span<const T> values) {
    const std::size_t n = NonZeroCount(values.data(), std::min(values.size(), N));
    if (n == m_stored) {
      // memmove: the values may be this array's own.
      if (n > 0) {
        std::memmove(m_slots.get(), values.data(), n * sizeof(T));
      }
      return;
    }
    std::unique_ptr<T[]> slots;
    if (n > 0) {
      slots = std::make_unique_for_overwrite<T[]>(n);
      std::memcpy(slots.get(), values.data(), n * sizeof(T));
    }
    m_slots = std::move(slots);
    m_stored = static_cast<std::uint16_t>(n);
  }

  // The stored front; every slot after it is zero (the front may end in zeros).
  std::span<const T> Stored() const noexcept { return {m_slots.get(), m_stored}; }

  std::array<T, N> ToArray() const {
    std::array<T, N> out{};
    if (m_stored > 0) {
      std::memcpy(out.data(), m_slots.get(), m_stored * sizeof(T));
    }
    return out;
  }
  operator std::array<T, N>() const { return ToArray(); }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, N}; }

  friend bool operator==(const ZeroTailArray& a, const ZeroTailArray& b) noexcept {
    const bool aLonger = a.m_stored >= b.m_stored;
    const ZeroTailArray& longer = aLonger ? a : b;
    const ZeroTailArray& shorter = aLonger ? b : a;
    if (shorter.m_stored > 0 &&
        std::memcmp(a.m_slots.get(), b.m_slots.get(), shorter.m_stored * sizeof(T)) != 0) {
      return false;
    }
    // What only the longer one stores must be zero, as the other reads there.
    return NonZeroCount(longer.m_slots.get() + shorter.m_stored,
                        longer.m_stored - shorter.m_stored) == 0;
  }

 private:
  // The values up to the last one whose bits are not all zero. A slot is zero
  // when its bytes are, so the scan runs over bytes, a block at a time: most
  // of what a decoded entry scans is empty.
  static std::size_t NonZeroCount(const T* values, std::size_t count) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    std::size_t n = count * sizeof(T);
    while (n >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, bytes + n - 32, 32);
      if ((w[0] | w[1] | w[2] | w[3]) != 0) {
        break;
      }
      n -= 32;
    }
    while (n >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + n - 8, 8);
      if (word != 0) {
        break;
      }
      n -= 8;
    }
    while (n > 0 && bytes[n - 1] == 0) {
      --n;
    }
    return (n + sizeof(T) - 1) / sizeof(T);
  }

  // At least `needed` slots. Doubling keeps a run of writes slot after slot
  // cheap; whatever that adds past `needed` reads as zero as before.
  void Grow(std::size_t needed) {
    const std::size_t n = std::min(N, std::max<std::size_t>(needed, 2u * m_stored));
    auto slots = std::make_unique<T[]>(n);  // value-initialised: zero
    if (m_stored > 0) {
      std::memcpy(slots.get(), m_slots.get(), m_stored * sizeof(T));
    }
    m_slots = std::move(slots);
    m_stored = static_cast<std::uint16_t>(n);
  }

  std::unique_ptr<T[]> m_slots;
  std::uint16_t m_stored = 0;
};

}  // namespace varnel::course
