// SPDX-License-Identifier: MIT
// The storage behind ISequence and IGMap: one pointer wide, nothing
// allocated while empty. An element holds two such collections and a panel
// file becomes millions of elements, most of them with no windows and few
// attributes, so an empty collection must cost a single null pointer. The
// block, a 16-byte header and the elements, comes from the library's block
// pools (BlockPool.h), and its capacity is whatever the pool's slot holds.
#ifndef SCRPANEL_PLATFORM_COMPACTVECTOR_H
#define SCRPANEL_PLATFORM_COMPACTVECTOR_H

#include "scrpanel/platform/BlockPool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace scrpanel::detail {

template <typename T> class CompactVector {
  static_assert(std::is_nothrow_move_constructible<T>::value,
                "elements are relocated by move when the block grows");

public:
  CompactVector() noexcept = default;
  CompactVector(const CompactVector& other) {
    if (other.size() == 0)
      return;
    grow(other.size());
    for (const T& value : other)
      new (end()) T(value), ++block_->size;
  }
  CompactVector(CompactVector&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  CompactVector& operator=(CompactVector other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~CompactVector() { destroy(); }

  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  T* begin() noexcept { return block_ ? items() : nullptr; }
  T* end() noexcept { return block_ ? items() + block_->size : nullptr; }
  const T* begin() const noexcept { return block_ ? items() : nullptr; }
  const T* end() const noexcept { return block_ ? items() + block_->size : nullptr; }
  T& operator[](std::size_t i) noexcept { return items()[i]; }
  const T& operator[](std::size_t i) const noexcept { return items()[i]; }

  // Counts every change of content, so that a cursor can tell it is stale.
  // The count survives clear() because the block does.
  std::uint64_t generation() const noexcept { return block_ ? block_->generation : 0; }

  // Makes room for `capacity` elements in all, in a block of that
  // size when it has to grow; nothing happens for 0 or when they fit.
  void reserve(std::size_t capacity) {
    if (capacity > (block_ ? block_->capacity : 0))
      grow(capacity);
  }

  template <typename U> void insert(std::size_t at, U&& value) {
    if (!block_ || block_->size == block_->capacity) {
      // The value may be one of our own elements, which growing moves away:
      // take it before the block is replaced.
      T fresh(std::forward<U>(value));
      grow(block_ ? 2 * std::size_t(block_->capacity) : 2);
      place(at, std::move(fresh));
      return;
    }
    place(at, std::forward<U>(value));
  }
  template <typename U> void pushBack(U&& value) { insert(size(), std::forward<U>(value)); }

  void erase(std::size_t at) noexcept {
    T* first = items();
    std::size_t n = block_->size;
    for (std::size_t i = at; i + 1 < n; ++i)
      first[i] = std::move(first[i + 1]);
    first[n - 1].~T();
    --block_->size;
    ++block_->generation;
  }

  void clear() noexcept {
    if (!block_)
      return;
    for (T& value : *this)
      value.~T();
    block_->size = 0;
    ++block_->generation;
  }

private:
  // Sizes are counted in 32 bits, which keeps the header at 16 bytes; the
  // elements follow it, 16-aligned on every machine.
  struct alignas(16) Block {
    std::uint32_t size;
    std::uint32_t capacity;
    std::uint64_t generation;
  };
  static_assert(sizeof(Block) == 16, "the block header is two words");
  static_assert(alignof(T) <= alignof(Block), "element alignment beyond the block header");
  static constexpr std::size_t maxCapacity = UINT32_MAX;

  T* items() const noexcept { return reinterpret_cast<T*>(block_ + 1); }

  void grow(std::size_t capacity) {
    if (capacity > maxCapacity || capacity > (SIZE_MAX - sizeof(Block)) / sizeof(T))
      throw std::length_error("CompactVector: too many elements");
    std::size_t bytes = sizeof(Block) + capacity * sizeof(T);
    auto* fresh = static_cast<Block*>(allocateBlock(bytes));
    std::size_t usable = (usableBlockSize(bytes) - sizeof(Block)) / sizeof(T);
    fresh->size = 0;
    fresh->capacity = static_cast<std::uint32_t>(usable < maxCapacity ? usable : maxCapacity);
    fresh->generation = 0;
    if (block_) {
      T* from = items();
      T* to = reinterpret_cast<T*>(fresh + 1);
      for (std::size_t i = 0; i < block_->size; ++i) {
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
      fresh->size = block_->size;
      fresh->generation = block_->generation; // moving is no change of content
      releaseBlock(block_);
    }
    block_ = fresh;
  }

  // Inserts into a block with room for one more.
  template <typename U> void place(std::size_t at, U&& value) {
    T* first = items();
    std::size_t n = block_->size;
    if (at == n && std::is_nothrow_constructible<T, U&&>::value) {
      // Nothing can throw: build the element in its place.
      new (first + n) T(std::forward<U>(value));
      ++block_->size;
      ++block_->generation;
      return;
    }
    // Build the new element first: if that throws, nothing has moved.
    T fresh(std::forward<U>(value));
    if (at == n) {
      new (first + n) T(std::move(fresh));
    } else {
      new (first + n) T(std::move(first[n - 1]));
      for (std::size_t i = n - 1; i > at; --i)
        first[i] = std::move(first[i - 1]);
      first[at] = std::move(fresh);
    }
    ++block_->size;
    ++block_->generation;
  }

  void destroy() noexcept {
    if (!block_)
      return;
    for (T& value : *this)
      value.~T();
    releaseBlock(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

} // namespace scrpanel::detail

#endif
