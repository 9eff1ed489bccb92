// SPDX-License-Identifier: MIT
// The library's small blocks: the storage of collections, of strings too
// long to live inside an IString, and of elements. A panel file becomes
// millions of such blocks, a few dozen bytes each, made on one thread and
// often freed on another; the ordinary heap spends a header word on each and
// merges its free blocks on the way back.
//
// Blocks of up to maxPooledBlock bytes come from slabs, one slot size per
// 8 bytes of block size, each slab owned by one thread at a time, so that
// threads take no lock for a block; larger ones come from the ordinary heap.
// Blocks made on a thread that is ending come from the heap too. releaseBlock
// tells the two apart by the address alone, so any block of either kind, or
// one made with ::operator new, may be handed to it, from any thread.
// Under AddressSanitizer and valgrind every block comes from the ordinary
// heap, so that their reports stay exact. The collections' inline code calls
// these; a host has no need to.
#ifndef SCRPANEL_PLATFORM_BLOCKPOOL_H
#define SCRPANEL_PLATFORM_BLOCKPOOL_H

#include "scrpanel/Export.h"

#include <cstddef>

namespace scrpanel {

constexpr std::size_t maxPooledBlock = 256;

// At least `size` bytes, 16-aligned when `size` is a non-zero multiple of 16, else
// 8-aligned (a block for a type of alignment 16 always has such a size).
// Throws std::bad_alloc when no memory is left.
SCRPANEL_API void* allocateBlock(std::size_t size);
// A slot of the slabs for `size` bytes, aligned as allocateBlock's blocks,
// or null when the slabs cannot give one (too large, no memory left, a
// thread that is ending, the pools off): then the caller takes the block
// from the heap itself, and knows where it came from without asking.
SCRPANEL_API void* allocatePooledBlock(std::size_t size) noexcept;
// Takes back a block from allocateBlock or from ::operator new; null is ignored.
SCRPANEL_API void releaseBlock(void* block) noexcept;
// The bytes a block of `size` bytes may really use: its slot size when it
// comes from a slab, else `size`.
SCRPANEL_API std::size_t usableBlockSize(std::size_t size) noexcept;
// The slot size of a block from the slabs; 0 for a block of the ordinary
// heap (also one that allocateBlock made there).
SCRPANEL_API std::size_t blockSlotSize(const void* block) noexcept;

// Large blocks of malloc that a collection let go of are kept for the next
// one that grows as large, as the slabs keep their pages: the pointers to
// the elements of a large panel file fill tens of MB, which the C library
// would map afresh, and the system fault in page by page, at every read.
// One block is kept, the one let go of last, of keptLargeBlockMinimum to
// keptLargeBlockLimit bytes, and none while the pools are off.
constexpr std::size_t keptLargeBlockMinimum = std::size_t(1) << 20;
constexpr std::size_t keptLargeBlockLimit = std::size_t(128) << 20;
// Frees a block of malloc of `bytes` bytes, or keeps it (null is ignored).
SCRPANEL_API void keepLargeBlock(void* block, std::size_t bytes) noexcept;
// The kept block when it has at least `bytes` bytes, with *size set to how
// many it has, which are the caller's to free or keep; else null.
SCRPANEL_API void* takeLargeBlock(std::size_t bytes, std::size_t* size) noexcept;

} // namespace scrpanel

#endif
