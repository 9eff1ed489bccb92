// SPDX-License-Identifier: MIT
// Plain elements come from slabs: a panel file turns into millions of them,
// and a heap block each costs a header word and a trip through the general
// allocator. Each thread keeps a small cache of free slots in front of the
// shared slabs, so that making and deleting elements takes the shared lock
// only once per batch of slots, and threads reading files of their own do
// not wait for each other.
#include "scrpanel/model/ElementSlabsInternal.h"

#include "scrpanel/model/XElement.h"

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

// Under AddressSanitizer every element stays a heap block of its own, so
// that a leaked or twice-deleted element is still reported as such.
#if defined(__SANITIZE_ADDRESS__)
#define SCRPANEL_ELEMENT_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRPANEL_ELEMENT_SLABS 0
#endif
#endif
#ifndef SCRPANEL_ELEMENT_SLABS
#define SCRPANEL_ELEMENT_SLABS 1
#endif

namespace {

constexpr std::size_t slotSize = sizeof(XElement);
constexpr std::size_t slabSize = 64 * 1024;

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
// no lock, so that deleting can tell a slot from a block of the ordinary
// heap (an element made with ::new) before it touches anything.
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
// its slab by masking its address. Each slab keeps its free slots and a
// count of those handed out (to an element or to a thread's cache); slabs
// with a free slot are on a list. A slab that empties is kept for the next
// read, up to a bound, and beyond it given back.
class SharedSlabs {
public:
  constexpr SharedSlabs() noexcept = default;

  // Takes up to `wanted` slots, chained; answers how many. Null and 0 only
  // when no memory is left.
  std::size_t take(std::size_t wanted, FreeSlot*& chain) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    chain = nullptr;
    std::size_t got = 0;
    while (got < wanted) {
      Slab* slab = open_;
      if (!slab) {
        slab = spare_ ? popSpare() : newSlab();
        if (!slab)
          break;
        link(slab);
      }
      while (got < wanted && slab->live < slotsPerSlab) {
        FreeSlot* slot;
        if (slab->free) {
          slot = slab->free;
          slab->free = slot->next;
        } else {
          slot = reinterpret_cast<FreeSlot*>(slab->slots() + slab->handedOut++ * slotSize);
        }
        ++slab->live;
        slot->next = chain;
        chain = slot;
        ++got;
      }
      if (slab->live == slotsPerSlab)
        unlink(slab);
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
        if (slab->live == slotsPerSlab)
          link(slab);
        slot->next = slab->free;
        slab->free = slot;
        if (--slab->live == 0) {
          unlink(slab);
          slab->reset();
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

private:
  struct Slab {
    Slab* previous;
    Slab* next;
    FreeSlot* free;        // slots given back, reused first
    std::size_t handedOut; // slots taken from the untouched end so far
    std::size_t live;      // slots not on the free list
    char* slots() noexcept { return reinterpret_cast<char*>(this) + headerSize; }
    void reset() noexcept {
      free = nullptr;
      handedOut = live = 0;
    }
  };
  static constexpr std::size_t headerSize =
      (sizeof(Slab) + alignof(XElement) - 1) / alignof(XElement) * alignof(XElement);
  static constexpr std::size_t slotsPerSlab = (slabSize - headerSize) / slotSize;
  // Empty slabs kept for the next read, up to 256 MiB: a read of a large
  // file that follows the deletion of another finds its memory ready.
  static constexpr std::size_t spareLimit = 4096;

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
    slab->reset();
    return slab;
  }

  Slab* popSpare() noexcept {
    Slab* slab = spare_;
    spare_ = slab->next;
    --spareCount_;
    slab->previous = slab->next = nullptr;
    return slab;
  }

  // The list of slabs with a free slot.
  void link(Slab* slab) noexcept {
    slab->previous = nullptr;
    slab->next = open_;
    if (open_)
      open_->previous = slab;
    open_ = slab;
  }
  void unlink(Slab* slab) noexcept {
    if (slab->previous)
      slab->previous->next = slab->next;
    else
      open_ = slab->next;
    if (slab->next)
      slab->next->previous = slab->previous;
    slab->previous = slab->next = nullptr;
  }

  SpinLock lock_;
  Slab* open_ = nullptr;  // slabs with a free slot
  Slab* spare_ = nullptr; // empty slabs kept in reserve
  std::size_t spareCount_ = 0;
  SlabRegistry registry_;
};

// Constant-initialised and never destroyed, so that elements made or
// deleted by other static objects' constructors and destructors are served.
static_assert(std::is_trivially_destructible<SpinLock>::value,
              "the slabs' lock must outlive every static element");
SharedSlabs slabs;

// A thread's free slots. Plain data, so that it needs no construction and is
// usable at any time of the thread's life; the slots go back to the shared
// slabs when the thread ends (see CacheReturn), and a cache that has been
// returned sends every later slot straight to the shared slabs.
struct ThreadCache {
  FreeSlot* slots;
  std::size_t count;
  bool registered; // CacheReturn will empty it when the thread ends
  bool returned;   // the thread is ending: no caching any more
};
constexpr std::size_t batch = 32;
constexpr std::size_t cacheLimit = 2 * batch;

// Initial-exec: reached without a call into the dynamic linker, which the
// general model of a shared library would make on every element.
#if defined(__GNUC__)
#define SCRPANEL_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define SCRPANEL_FAST_TLS
#endif
thread_local ThreadCache cache SCRPANEL_FAST_TLS{nullptr, 0, false, false};

struct CacheReturn {
  ~CacheReturn() {
    ThreadCache& own = cache;
    own.returned = true;
    slabs.give(own.slots);
    own.slots = nullptr;
    own.count = 0;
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

void* slotFromSlabs() {
  ThreadCache& own = cache;
  if (FreeSlot* slot = own.slots) {
    own.slots = slot->next;
    --own.count;
    return slot;
  }
  FreeSlot* chain;
  std::size_t got = slabs.take(own.returned ? 1 : batch, chain);
  if (got == 0)
    return nullptr;
  if (!own.returned) {
    registerCache(own);
    own.slots = chain->next;
    own.count = got - 1;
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
  if (own.count == 0)
    registerCache(own);
  slot->next = own.slots;
  own.slots = slot;
  if (++own.count < cacheLimit)
    return;
  // Keep one batch, give back the rest.
  FreeSlot* last = own.slots;
  for (std::size_t i = 1; i < batch; ++i)
    last = last->next;
  FreeSlot* surplus = last->next;
  last->next = nullptr;
  own.count = batch;
  slabs.give(surplus);
}

bool useSlabs() noexcept {
#if !SCRPANEL_ELEMENT_SLABS
  return false;
#elif defined(SCRPANEL_HAVE_VALGRIND_H)
  // Under valgrind, too, each element is a block the leak check can see.
  return !RUNNING_ON_VALGRIND;
#else
  return true;
#endif
}

} // namespace

namespace scrpanel::detail {

void* allocateElement(std::size_t size) {
  if (size == slotSize && useSlabs())
    if (void* slot = slotFromSlabs())
      return slot;
  return ::operator new(size);
}

void releaseElement(void* block, std::size_t) noexcept {
  if (!block)
    return;
  // Decided by the address alone: a block made by ::new, or by the heap when
  // the slabs had no room, goes back to the heap whatever its size.
  if (slabs.owns(block))
    slotToSlabs(block);
  else
    ::operator delete(block);
}

} // namespace scrpanel::detail
