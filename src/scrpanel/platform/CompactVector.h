// SPDX-License-Identifier: MIT
// The storage behind ISequence and IGMap: one pointer wide, nothing
// allocated while empty. An element holds two such collections and a panel
// file becomes millions of elements, most of them with no windows and few
// attributes, so an empty collection must cost a single null pointer. The
// block, an 8-byte header (size, generation and where the block came from)
// and the elements, comes from the library's block pools (BlockPool.h); its
// capacity is whatever the pool's slot holds, so that it need not be
// stored. A block too large for the pools keeps its capacity in 16 bytes in
// front of the header, and says so in the header, so that neither its
// capacity nor its release needs to ask the pools. For elements that move
// as their bytes (MovedAsBytes), such a block comes from malloc and grows by
// realloc, so that a long sequence of pointers is not copied over at every
// doubling: the C library moves a large block by remapping its pages; and
// a large one let go of is kept for the next collection as large
// (keepLargeBlock), so that its pages need not be faulted in again.
#ifndef SCRPANEL_PLATFORM_COMPACTVECTOR_H
#define SCRPANEL_PLATFORM_COMPACTVECTOR_H

#include "scrpanel/platform/BlockPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace scrpanel::detail {

// Whether a T may move to another address as a copy of its bytes, the place
// it leaves then holding no object that needs destroying: the types copied
// as bytes, and the library's own types that hold no pointer to themselves
// and say so.
template <typename T> struct MovedAsBytes : std::is_trivially_copyable<T> {};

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

  // Counts every change of content, modulo 2^31, so that a cursor can tell
  // it is stale. The count survives clear() because the block does.
  std::uint64_t generation() const noexcept { return block_ ? block_->generation : 0; }

  // Makes room for `capacity` elements in all, in a block of that
  // size when it has to grow; nothing happens for 0 or when they fit.
  void reserve(std::size_t capacity) {
    if (capacity > (block_ ? this->capacity() : 0))
      grow(capacity);
  }

  template <typename U> void insert(std::size_t at, U&& value) {
    if (!block_ || block_->size == capacity()) {
      // The value may be one of our own elements, which growing moves away:
      // take it before the block is replaced.
      T fresh(std::forward<U>(value));
      grow(block_ ? 2 * capacity() : 2);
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

  // Appends `count` elements that make(T* slot, std::size_t i) constructs
  // in place, i from 0 up, growing the block at most once. When a make
  // throws, the elements it appended are destroyed again.
  template <typename Make> void appendMade(std::size_t count, Make&& make) {
    if (count == 0)
      return;
    std::size_t before = size();
    reserve(before + count);
    T* first = items() + before;
    std::size_t made = 0;
    try {
      for (; made < count; ++made)
        make(first + made, made);
    } catch (...) {
      for (std::size_t i = 0; i < made; ++i)
        first[i].~T();
      throw;
    }
    block_->size = static_cast<std::uint32_t>(before + count);
    ++block_->generation;
  }

  // Destroys the elements from `count` on.
  void truncate(std::size_t count) noexcept {
    if (count >= size())
      return;
    for (T* value = items() + count; value != end(); ++value)
      value->~T();
    block_->size = static_cast<std::uint32_t>(count);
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
  // Sizes are counted in 32 bits, which keeps the header at 8 bytes.
  struct Block {
    std::uint32_t size;
    std::uint32_t generation : 31;
    std::uint32_t onHeap : 1; // not a slot of the pools: the capacity is in front
  };
  // A block for T of alignment 16 has a size that is a multiple of 16,
  // which the pools align to 16.
  static_assert(alignof(T) <= 16, "element alignment beyond what the pools give");
  // The elements start behind the header, aligned for T.
  static constexpr std::size_t headerBytes = alignof(T) > sizeof(Block) ? alignof(T)
                                                                        : sizeof(Block);
  // In front of a heap block's header: its capacity, padded to 16 bytes.
  static constexpr std::size_t heapPrefix = 16;
  static constexpr std::size_t maxCapacity = UINT32_MAX;
  // Heap blocks of malloc, grown by realloc, and elements moved by copying
  // their bytes; else blocks of ::operator new and elements moved one by one.
  static constexpr bool reallocated = MovedAsBytes<T>::value;

  T* items() const noexcept {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(block_) + headerBytes);
  }

  std::size_t capacity() const noexcept {
    if (!block_->onHeap)
      return (blockSlotSize(block_) - headerBytes) / sizeof(T);
    return storedCapacity(block_);
  }
  static std::size_t storedCapacity(const Block* block) noexcept {
    std::size_t stored;
    std::memcpy(&stored, reinterpret_cast<const char*>(block) - heapPrefix, sizeof stored);
    return stored;
  }

  static void release(Block* block) noexcept {
    if (!block->onHeap)
      releaseBlock(block);
    else if (reallocated)
      keepLargeBlock(reinterpret_cast<char*>(block) - heapPrefix,
                     heapPrefix + headerBytes + storedCapacity(block) * sizeof(T));
    else
      ::operator delete(reinterpret_cast<char*>(block) - heapPrefix);
  }

  // A heap block of malloc with room for `capacity` at least, holding the
  // header and elements of `held`, if any: the large block kept
  // (BlockPool.h) when it is large enough, whose pages are in place
  // already, else the one held, grown in place or moved by the C library,
  // or a fresh one.
  static Block* reallocate(Block* held, std::size_t capacity, std::size_t bytes) {
    char* heldMemory = held ? reinterpret_cast<char*>(held) - heapPrefix : nullptr;
    std::size_t keptBytes = 0;
    void* memory = heapPrefix + bytes >= keptLargeBlockMinimum
                       ? takeLargeBlock(heapPrefix + bytes, &keptBytes)
                       : nullptr;
    if (memory) {
      if (held) {
        std::memcpy(static_cast<char*>(memory) + heapPrefix, static_cast<const void*>(held),
                    headerBytes + held->size * sizeof(T));
        std::free(heldMemory);
      }
      capacity = (keptBytes - heapPrefix - headerBytes) / sizeof(T);
    } else if (!(memory = std::realloc(heldMemory, heapPrefix + bytes))) {
      throw std::bad_alloc();
    }
    auto* prefixed = static_cast<char*>(memory);
    std::memcpy(prefixed, &capacity, sizeof capacity);
    return reinterpret_cast<Block*>(prefixed + heapPrefix);
  }

  void grow(std::size_t capacity) {
    if (capacity > maxCapacity || capacity > (SIZE_MAX - heapPrefix - headerBytes) / sizeof(T))
      throw std::length_error("CompactVector: too many elements");
    std::size_t bytes = headerBytes + capacity * sizeof(T);
    if (reallocated && block_ && block_->onHeap) {
      // Header and elements come along as they are.
      block_ = reallocate(block_, capacity, bytes);
      return;
    }
    void* memory = allocatePooledBlock(bytes);
    Block* fresh;
    const bool onHeap = memory == nullptr;
    if (!onHeap) {
      fresh = static_cast<Block*>(memory);
    } else if (reallocated) {
      fresh = reallocate(nullptr, capacity, bytes);
    } else {
      // A heap block, with room for the capacity in front.
      auto* prefixed = static_cast<char*>(::operator new(heapPrefix + bytes));
      std::memcpy(prefixed, &capacity, sizeof capacity);
      fresh = reinterpret_cast<Block*>(prefixed + heapPrefix);
    }
    fresh->size = 0;
    fresh->generation = 0;
    fresh->onHeap = onHeap;
    if (block_) {
      T* from = items();
      T* to = reinterpret_cast<T*>(reinterpret_cast<char*>(fresh) + headerBytes);
      if (reallocated) {
        std::memcpy(static_cast<void*>(to), static_cast<const void*>(from),
                    block_->size * sizeof(T));
      } else {
        for (std::size_t i = 0; i < block_->size; ++i) {
          new (to + i) T(std::move(from[i]));
          from[i].~T();
        }
      }
      fresh->size = block_->size;
      fresh->generation = block_->generation; // moving is no change of content
      release(block_);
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
    release(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

} // namespace scrpanel::detail

#endif
