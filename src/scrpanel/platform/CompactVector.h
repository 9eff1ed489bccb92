// SPDX-License-Identifier: MIT
// The storage behind ISequence and IGMap: one pointer wide, nothing
// allocated while empty. An element holds two such collections and a panel
// file becomes millions of elements, most of them with no windows and few
// attributes, so an empty collection must cost a single null pointer.
#ifndef SCRPANEL_PLATFORM_COMPACTVECTOR_H
#define SCRPANEL_PLATFORM_COMPACTVECTOR_H

#include <cstddef>
#include <cstdint>
#include <new>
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

  // Makes room for `capacity` elements in all, in a block of exactly that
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
      grow(block_ ? 2 * block_->capacity : 2);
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
  struct Block {
    std::size_t size;
    std::size_t capacity;
    std::uint64_t generation;
  };
  static_assert(alignof(T) <= alignof(Block), "element alignment beyond the block header");

  T* items() const noexcept { return reinterpret_cast<T*>(block_ + 1); }

  void grow(std::size_t capacity) {
    auto* fresh = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(T)));
    fresh->size = 0;
    fresh->capacity = capacity;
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
      ::operator delete(block_);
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
    ::operator delete(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

} // namespace scrpanel::detail

#endif
