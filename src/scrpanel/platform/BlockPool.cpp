// SPDX-License-Identifier: MIT
// Slabs of 64 KiB, each cut into slots of one size. A thread keeps a small
// cache of free slots of every size in front of the shared slabs, so that
// making and freeing blocks takes the shared lock only once per batch, and
// threads that read files of their own do not wait for each other.
#include "scrpanel/platform/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define SCRPANEL_HAVE_VALGRIND_H 1
#endif
#endif

// Under AddressSanitizer every block stays a heap block of its own, so that
// a leaked or twice-freed block is still reported as such.
#if defined(__SANITIZE_ADDRESS__)
#define SCRPANEL_BLOCK_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRPANEL_BLOCK_POOLS 0
#endif
#endif
#ifndef SCRPANEL_BLOCK_POOLS
#define SCRPANEL_BLOCK_POOLS 1
#endif

namespace {

using scrpanel::maxPooledBlock;

constexpr std::size_t granule = 8; // slot sizes are its multiples
constexpr std::size_t classCount = maxPooledBlock / granule;
constexpr std::size_t slabSize = 64 * 1024;

constexpr std::size_t classOf(std::size_t size) noexcept {
  return size == 0 ? 0 : (size - 1) / granule;
}
constexpr std::size_t classSlotSize(std::size_t sizeClass) noexcept {
  return (sizeClass + 1) * granule;
}

// A lock held for a few instructions at a time: cheaper than a mutex when
// free, and a waiter gives its time slice away rather than spin long.
class SpinLock {
public:
  constexpr SpinLock() noexcept = default;
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      for (int spins = 0; held_.load(std::memory_order_relaxed); ++spins)
        if (spins >= 64)
          sched_yield();
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
  std::atomic<bool> held_{false};
};

// Which slab-aligned addresses are slabs: one bit per possible slab, in
// leaves of 2^16 bits made as the address space in use grows. Reading takes
// no lock, so that freeing can tell a slot from a block of the ordinary
// heap before it touches anything.
class SlabRegistry {
public:
  bool contains(const void* block) const noexcept {
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(block);
    if ((address >> addressBits) != 0)
      return false;
    const Word* leaf = leaves_[leafIndex(address)].load(std::memory_order_acquire);
    if (!leaf)
      return false;
    std::size_t bit = bitIndex(address);
    return (leaf[bit / 64].load(std::memory_order_acquire) >> (bit % 64)) & 1;
  }

  // Under the slabs' lock. False when the slab lies where no bit can be kept
  // (or no leaf could be made for it): it is then not used as a slab.
  bool insert(const void* slab) noexcept {
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(slab);
    if ((address >> addressBits) != 0)
      return false;
    std::atomic<Word*>& entry = leaves_[leafIndex(address)];
    Word* leaf = entry.load(std::memory_order_relaxed);
    if (!leaf) {
      leaf = new (std::nothrow) Word[bitsPerLeaf / 64];
      if (!leaf)
        return false;
      for (std::size_t i = 0; i < bitsPerLeaf / 64; ++i)
        leaf[i].store(0, std::memory_order_relaxed);
      entry.store(leaf, std::memory_order_release);
    }
    std::size_t bit = bitIndex(address);
    leaf[bit / 64].fetch_or(std::uint64_t(1) << (bit % 64), std::memory_order_release);
    return true;
  }

private:
  using Word = std::atomic<std::uint64_t>;
  static constexpr unsigned slabBits = 16; // log2(slabSize)
  static constexpr unsigned leafBits = 16;
  // User space on the machines the library runs on: 48 bits, or 32.
  static constexpr unsigned addressBits = sizeof(void*) == 8 ? 48 : 32;
  static constexpr std::size_t bitsPerLeaf = std::size_t(1) << leafBits;
  static constexpr std::size_t leafCount = std::size_t(1) << (addressBits - slabBits - leafBits);
  static std::size_t leafIndex(std::uint64_t address) noexcept {
    return static_cast<std::size_t>(address >> (slabBits + leafBits));
  }
  static std::size_t bitIndex(std::uint64_t address) noexcept {
    return static_cast<std::size_t>((address >> slabBits) & (bitsPerLeaf - 1));
  }

  std::atomic<Word*> leaves_[leafCount] = {};
};
static_assert(slabSize == std::size_t(1) << 16, "the registry counts slabs of 2^16 bytes");

struct FreeSlot {
  FreeSlot* next;
};

// The shared slabs. A slab is aligned to its own size, so that a slot finds
// its slab by masking its address. Each slab serves one slot size, keeps its
// free slots and a count of those handed out (to a block or to a thread's
// cache); the slabs of a size with a free slot are on that size's list. A
// slab that empties is kept for any size; beyond a bound its pages go back
// to the system.
class SharedSlabs {
public:
  constexpr SharedSlabs() noexcept = default;

  // Takes up to `wanted` slots of one class, chained in the order they lie
  // in their slab, so that blocks made one after the other are read in
  // ascending order later; answers how many. 0 only when no memory is left.
  std::size_t take(std::size_t sizeClass, std::size_t wanted, FreeSlot*& chain) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    chain = nullptr;
    FreeSlot** tail = &chain;
    std::size_t got = 0;
    Slab*& open = open_[sizeClass];
    while (got < wanted) {
      Slab* slab = open;
      if (!slab) {
        slab = spareSlab();
        if (!slab)
          break;
        slab->format(sizeClass);
        link(open, slab);
      }
      while (got < wanted && slab->live < slab->capacity) {
        FreeSlot* slot;
        if (slab->free) {
          slot = slab->free;
          slab->free = slot->next;
        } else {
          slot = reinterpret_cast<FreeSlot*>(slab->slots() + slab->handedOut++ * slab->slotSize);
        }
        ++slab->live;
        *tail = slot;
        tail = &slot->next;
        ++got;
      }
      if (slab->live == slab->capacity)
        unlink(open, slab);
    }
    *tail = nullptr;
    return got;
  }

  // Gives back a chain of slots, each to its own slab.
  void give(FreeSlot* chain) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    while (chain) {
      FreeSlot* slot = chain;
      chain = chain->next;
      Slab* slab = slabOf(slot);
      Slab*& open = open_[slab->sizeClass];
      if (slab->live == slab->capacity)
        link(open, slab);
      slot->next = slab->free;
      slab->free = slot;
      if (--slab->live == 0) {
        unlink(open, slab);
        keepSpare(slab);
      }
    }
  }

  bool owns(const void* block) const noexcept { return registry_.contains(block); }

  void lockForFork() noexcept { lock_.lock(); }
  void unlockAfterFork() noexcept { lock_.unlock(); }

  static std::size_t classOfSlot(const void* block) noexcept {
    return slabOf(const_cast<void*>(block))->sizeClass;
  }
  static std::size_t slotSizeOfSlot(const void* block) noexcept {
    return slabOf(const_cast<void*>(block))->slotSize;
  }

private:
  struct Slab {
    Slab* previous;
    Slab* next;
    FreeSlot* free;        // slots given back, reused first
    std::size_t handedOut; // slots taken from the untouched end so far
    std::size_t live;      // slots not on the free list
    std::size_t sizeClass;
    std::size_t slotSize;
    std::size_t capacity; // slots in the slab
    char* slots() noexcept { return reinterpret_cast<char*>(this) + headerSize; }
    void format(std::size_t forClass) noexcept {
      free = nullptr;
      handedOut = live = 0;
      sizeClass = forClass;
      slotSize = classSlotSize(forClass);
      capacity = (slabSize - headerSize) / slotSize;
    }
  };
  // Rounded to 16, so that slots whose size is a multiple of 16 are 16-aligned.
  static constexpr std::size_t headerSize = (sizeof(Slab) + 15) / 16 * 16;
  // Empty slabs keep their pages, for the next read, up to 256 MiB; beyond
  // that their pages are offered back to the system (all but the first,
  // which holds the slab's header and its place on the list). Slabs stay
  // slabs: their addresses are never given back.
  static constexpr std::size_t keptLimit = 4096;
  // Slabs are cut from chunks of 2 MiB, mapped from the system at once.
  static constexpr std::size_t slabsPerChunk = 32;

  static Slab* slabOf(void* block) noexcept {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
  }

  // Under the lock. An empty slab with its pages first, then one whose pages
  // went back, then a fresh one.
  Slab* spareSlab() noexcept {
    Slab* slab = kept_;
    if (slab) {
      kept_ = slab->next;
      --keptCount_;
    } else if ((slab = released_)) {
      released_ = slab->next;
    } else if (!(slab = freshSlab())) {
      return nullptr;
    }
    slab->previous = slab->next = nullptr;
    return slab;
  }

  void keepSpare(Slab* slab) noexcept {
    if (keptCount_ < keptLimit) {
      slab->next = kept_;
      kept_ = slab;
      ++keptCount_;
      return;
    }
    releasePages(slab);
    slab->next = released_;
    released_ = slab;
  }

  // Lazily where the system can: the pages stay until it needs them, and a
  // slab used again before that costs nothing.
  static void releasePages(Slab* slab) noexcept {
    std::size_t page = pageSize();
    if (page >= slabSize)
      return;
#ifdef MADV_FREE
    if (::madvise(reinterpret_cast<char*>(slab) + page, slabSize - page, MADV_FREE) == 0)
      return;
#endif
    ::madvise(reinterpret_cast<char*>(slab) + page, slabSize - page, MADV_DONTNEED);
  }

  static std::size_t pageSize() noexcept {
    long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : slabSize;
  }

  // The next slab of the current chunk, mapping a new chunk when it is used
  // up. Null when the system has no memory left or the registry no room.
  Slab* freshSlab() noexcept {
    if (chunkNext_ == chunkEnd_) {
      // Mapped one slab larger, so that the slabs can start at an aligned
      // address; the unaligned ends are unmapped again.
      std::size_t length = slabsPerChunk * slabSize + slabSize;
      void* mapped =
          ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped == MAP_FAILED)
        return nullptr;
      auto start = reinterpret_cast<std::uintptr_t>(mapped);
      std::uintptr_t aligned = (start + slabSize - 1) & ~(slabSize - 1);
      std::uintptr_t end = aligned + slabsPerChunk * slabSize;
      if (aligned > start)
        ::munmap(mapped, aligned - start);
      if (start + length > end)
        ::munmap(reinterpret_cast<void*>(end), start + length - end);
      chunkNext_ = reinterpret_cast<char*>(aligned);
      chunkEnd_ = reinterpret_cast<char*>(end);
    }
    if (!registry_.insert(chunkNext_))
      return nullptr;
    auto* slab = reinterpret_cast<Slab*>(chunkNext_);
    chunkNext_ += slabSize;
    return slab;
  }

  static void link(Slab*& list, Slab* slab) noexcept {
    slab->previous = nullptr;
    slab->next = list;
    if (list)
      list->previous = slab;
    list = slab;
  }
  static void unlink(Slab*& list, Slab* slab) noexcept {
    if (slab->previous)
      slab->previous->next = slab->next;
    else
      list = slab->next;
    if (slab->next)
      slab->next->previous = slab->previous;
    slab->previous = slab->next = nullptr;
  }

  SpinLock lock_;
  Slab* open_[classCount] = {}; // per size, slabs with a free slot
  Slab* kept_ = nullptr;        // empty slabs that keep their pages
  std::size_t keptCount_ = 0;
  Slab* released_ = nullptr;  // empty slabs whose pages went back
  char* chunkNext_ = nullptr; // the slabs of the chunk not yet used
  char* chunkEnd_ = nullptr;
  SlabRegistry registry_;
};

// Constant-initialised and never destroyed, so that blocks made or freed by
// other static objects' constructors and destructors are served.
static_assert(std::is_trivially_destructible<SpinLock>::value,
              "the slabs' lock must outlive every static block");
SharedSlabs slabs;

// A process that forks while another thread holds the slabs' lock would
// leave the child a lock that nobody releases: the lock is taken across
// fork, as the C library does for its heap.
struct ForkSafety {
  ForkSafety() { ::pthread_atfork(lock, unlock, unlock); }
  static void lock() noexcept { slabs.lockForFork(); }
  static void unlock() noexcept { slabs.unlockAfterFork(); }
};
ForkSafety forkSafety;

// A thread's free slots. Plain data, so that it needs no construction and is
// usable at any time of the thread's life; the slots go back to the shared
// slabs when the thread ends (see CacheReturn), and a cache that has been
// returned sends every later slot straight to the shared slabs.
struct ThreadCache {
  FreeSlot* slots[classCount];
  std::uint16_t counts[classCount];
  bool registered; // CacheReturn will empty it when the thread ends
  bool returned;   // the thread is ending: no caching any more
};
constexpr std::size_t batch = 32;
constexpr std::size_t cacheLimit = 2 * batch;

// Initial-exec: reached without a call into the dynamic linker, which the
// general model of a shared library would make on every block.
#if defined(__GNUC__)
#define SCRPANEL_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define SCRPANEL_FAST_TLS
#endif
thread_local ThreadCache cache SCRPANEL_FAST_TLS{};

struct CacheReturn {
  ~CacheReturn() {
    ThreadCache& own = cache;
    own.returned = true;
    for (std::size_t sizeClass = 0; sizeClass < classCount; ++sizeClass) {
      slabs.give(own.slots[sizeClass]);
      own.slots[sizeClass] = nullptr;
      own.counts[sizeClass] = 0;
    }
  }
  void arm() noexcept {}
};
thread_local CacheReturn cacheReturn;

void registerCache(ThreadCache& own) {
  if (!own.registered) {
    own.registered = true;
    cacheReturn.arm(); // constructs it, so that its destructor runs
  }
}

void* slotFromSlabs(std::size_t sizeClass) noexcept {
  ThreadCache& own = cache;
  if (FreeSlot* slot = own.slots[sizeClass]) {
    own.slots[sizeClass] = slot->next;
    --own.counts[sizeClass];
    return slot;
  }
  FreeSlot* chain;
  std::size_t got = slabs.take(sizeClass, own.returned ? 1 : batch, chain);
  if (got == 0)
    return nullptr;
  if (!own.returned) {
    registerCache(own);
    own.slots[sizeClass] = chain->next;
    own.counts[sizeClass] = static_cast<std::uint16_t>(got - 1);
  }
  return chain;
}

void slotToSlabs(void* block) noexcept {
  ThreadCache& own = cache;
  auto* slot = static_cast<FreeSlot*>(block);
  if (own.returned) {
    slot->next = nullptr;
    slabs.give(slot);
    return;
  }
  std::size_t sizeClass = SharedSlabs::classOfSlot(block);
  if (own.counts[sizeClass] == 0)
    registerCache(own);
  if (own.counts[sizeClass] == cacheLimit) {
    // A full cache goes back whole: splitting it would mean walking it.
    slabs.give(own.slots[sizeClass]);
    own.slots[sizeClass] = nullptr;
    own.counts[sizeClass] = 0;
  }
  slot->next = own.slots[sizeClass];
  own.slots[sizeClass] = slot;
  ++own.counts[sizeClass];
}

bool usePools() noexcept {
#if !SCRPANEL_BLOCK_POOLS
  return false;
#elif defined(SCRPANEL_HAVE_VALGRIND_H)
  // Under valgrind, too, each block is one the leak check can see.
  static const bool onValgrind = RUNNING_ON_VALGRIND;
  return !onValgrind;
#else
  return true;
#endif
}

} // namespace

namespace scrpanel {

void* allocateBlock(std::size_t size) {
  if (size <= maxPooledBlock) {
    if (usePools())
      if (void* slot = slotFromSlabs(classOf(size)))
        return slot;
    // The heap gets the whole slot size, which usableBlockSize promised.
    return ::operator new(classSlotSize(classOf(size)));
  }
  return ::operator new(size);
}

void releaseBlock(void* block) noexcept {
  if (!block)
    return;
  // Decided by the address alone: a block of the ordinary heap, made when
  // the slabs had no room or by ::operator new, goes back there.
  if (slabs.owns(block))
    slotToSlabs(block);
  else
    ::operator delete(block);
}

std::size_t usableBlockSize(std::size_t size) noexcept {
  return size <= maxPooledBlock ? classSlotSize(classOf(size)) : size;
}

std::size_t blockSlotSize(const void* block) noexcept {
  return block && slabs.owns(block) ? SharedSlabs::slotSizeOfSlot(block) : 0;
}

} // namespace scrpanel
