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
#include <sched.h>
#include <type_traits>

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

constexpr std::size_t granule = 16; // slot sizes are its multiples
constexpr std::size_t classCount = maxPooledBlock / granule;
constexpr std::size_t slabSize = 64 * 1024;

constexpr std::size_t classOf(std::size_t size) noexcept {
  return size == 0 ? 0 : (size - 1) / granule;
}
constexpr std::size_t slotSizeOf(std::size_t sizeClass) noexcept {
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

  void erase(const void* slab) noexcept {
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(slab);
    Word* leaf = leaves_[leafIndex(address)].load(std::memory_order_relaxed);
    std::size_t bit = bitIndex(address);
    leaf[bit / 64].fetch_and(~(std::uint64_t(1) << (bit % 64)), std::memory_order_release);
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
// slab that empties is kept in reserve for any size, up to a bound, and
// beyond it given back.
class SharedSlabs {
public:
  constexpr SharedSlabs() noexcept = default;

  // Takes up to `wanted` slots of one class, chained; answers how many. 0
  // only when no memory is left.
  std::size_t take(std::size_t sizeClass, std::size_t wanted, FreeSlot*& chain) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    chain = nullptr;
    std::size_t got = 0;
    Slab*& open = open_[sizeClass];
    while (got < wanted) {
      Slab* slab = open;
      if (!slab) {
        slab = spare_ ? popSpare() : newSlab();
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
        slot->next = chain;
        chain = slot;
        ++got;
      }
      if (slab->live == slab->capacity)
        unlink(open, slab);
    }
    return got;
  }

  // Gives back a chain of slots, each to its own slab.
  void give(FreeSlot* chain) noexcept {
    Slab* surplus = nullptr;
    {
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
          if (spareCount_ < spareLimit) {
            slab->next = spare_;
            spare_ = slab;
            ++spareCount_;
          } else {
            registry_.erase(slab);
            slab->next = surplus;
            surplus = slab;
          }
        }
      }
    }
    while (surplus) {
      Slab* slab = surplus;
      surplus = surplus->next;
      ::operator delete(slab, std::align_val_t(slabSize));
    }
  }

  bool owns(const void* block) const noexcept { return registry_.contains(block); }

  static std::size_t classOfSlot(const void* block) noexcept {
    return slabOf(const_cast<void*>(block))->sizeClass;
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
      slotSize = slotSizeOf(forClass);
      capacity = (slabSize - headerSize) / slotSize;
    }
  };
  static constexpr std::size_t headerSize = (sizeof(Slab) + granule - 1) / granule * granule;
  // Empty slabs kept in reserve, up to 1 MiB, so that blocks made and freed
  // in a loop do not make and free a slab each time. Keeping more buys the
  // next read nothing measurable and makes freeing slower: the heap merges
  // its own free blocks only when large blocks come back to it.
  static constexpr std::size_t spareLimit = 16;

  static Slab* slabOf(void* block) noexcept {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
  }

  Slab* newSlab() noexcept {
    void* memory = ::operator new(slabSize, std::align_val_t(slabSize), std::nothrow);
    if (!memory)
      return nullptr;
    if (!registry_.insert(memory)) {
      ::operator delete(memory, std::align_val_t(slabSize));
      return nullptr;
    }
    auto* slab = static_cast<Slab*>(memory);
    slab->previous = slab->next = nullptr;
    return slab;
  }

  Slab* popSpare() noexcept {
    Slab* slab = spare_;
    spare_ = slab->next;
    --spareCount_;
    slab->previous = slab->next = nullptr;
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
  Slab* spare_ = nullptr;       // empty slabs kept in reserve
  std::size_t spareCount_ = 0;
  SlabRegistry registry_;
};

// Constant-initialised and never destroyed, so that blocks made or freed by
// other static objects' constructors and destructors are served.
static_assert(std::is_trivially_destructible<SpinLock>::value,
              "the slabs' lock must outlive every static block");
SharedSlabs slabs;

// A thread's free slots. Plain data, so that it needs no construction and is
// usable at any time of the thread's life; the slots go back to the shared
// slabs when the thread ends (see CacheReturn), and a cache that has been
// returned sends every later slot straight to the shared slabs.
struct ThreadCache {
  struct List {
    FreeSlot* slots;
    std::size_t count;
  };
  List lists[classCount];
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
    for (ThreadCache::List& list : own.lists) {
      slabs.give(list.slots);
      list.slots = nullptr;
      list.count = 0;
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
  ThreadCache::List& list = own.lists[sizeClass];
  if (FreeSlot* slot = list.slots) {
    list.slots = slot->next;
    --list.count;
    return slot;
  }
  FreeSlot* chain;
  std::size_t got = slabs.take(sizeClass, own.returned ? 1 : batch, chain);
  if (got == 0)
    return nullptr;
  if (!own.returned) {
    registerCache(own);
    list.slots = chain->next;
    list.count = got - 1;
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
  ThreadCache::List& list = own.lists[SharedSlabs::classOfSlot(block)];
  if (list.count == 0)
    registerCache(own);
  slot->next = list.slots;
  list.slots = slot;
  if (++list.count < cacheLimit)
    return;
  // Keep one batch, give back the rest.
  FreeSlot* last = list.slots;
  for (std::size_t i = 1; i < batch; ++i)
    last = last->next;
  FreeSlot* surplus = last->next;
  last->next = nullptr;
  list.count = batch;
  slabs.give(surplus);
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
    return ::operator new(slotSizeOf(classOf(size)));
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
  return size <= maxPooledBlock ? slotSizeOf(classOf(size)) : size;
}

} // namespace scrpanel
