// SPDX-License-Identifier: MIT
#include "support/HeapCounter.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Global operator new and delete are replaced so that the bytes held by the program can be
// followed while a count is on. The forms of new reach counted() through allocate or
// allocateAligned, and the forms of delete end in release(); these two share the flag and totals
// below. The totals are plain variables without a lock, so a count expects one thread to allocate
// at a time.
bool counting = false;
std::size_t heapLive = 0;
std::size_t heapPeak = 0;

void* counted(void* block) {
  if (!block)
    throw std::bad_alloc();
  if (counting) {
    heapLive += malloc_usable_size(block) + sizeof(void*);
    if (heapLive > heapPeak)
      heapPeak = heapLive;
  }
  return block;
}

void* allocate(std::size_t size) {
  // malloc may return null for zero bytes, which counted() would take for exhaustion and throw.
  return counted(std::malloc(size ? size : 1));
}

// Over-aligned blocks too: the elements' slabs are.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at
  // alignment 64 become 128.
  return counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}

void release(void* block) noexcept {
  if (!block)
    return;
  if (counting) {
    std::size_t size = malloc_usable_size(block) + sizeof(void*);
    // A block from before the count was never added, so subtracting it could wrap the unsigned
    // total; it stops at zero instead.
    heapLive = size > heapLive ? 0 : heapLive - size;
  }
  // free takes blocks from both malloc and aligned_alloc, so one release serves the aligned forms
  // too.
  std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}
void operator delete(void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}

namespace scrpanel::bench {

void startCountingHeap() noexcept {
  heapLive = heapPeak = 0;
  counting = true;
}

void stopCountingHeap() noexcept {
  counting = false;
}

std::size_t heapHighWater() noexcept {
  // Stopping leaves the peak in place, so it can be read until the next start resets it.
  return heapPeak;
}

} // namespace scrpanel::bench
