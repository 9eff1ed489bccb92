// SPDX-License-Identifier: MIT
// Plain elements come from shared slabs: a panel file turns into hundreds
// of thousands of them, and one heap block each costs both time and memory.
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

// Slabs of element slots. A slab is aligned to its own size, so that a slot
// finds its slab by masking its address. Each slab keeps its free slots and
// a count of those in use; slabs with a free slot are on a list, and a slab
// that empties is given back, except for one kept in reserve so that an
// element made and deleted in a loop does not make and free a slab each time.
// One lock guards it all: an element may be deleted on another thread than
// the one that made it.
class ElementSlabs {
public:
  static constexpr std::size_t slotSize = sizeof(XElement);
  static constexpr std::size_t slabSize = 64 * 1024;

  constexpr ElementSlabs() noexcept = default;

  void* allocate() {
    std::lock_guard<SpinLock> hold(lock_);
    Slab* slab = open_;
    if (!slab) {
      slab = spare_ ? spare_ : newSlab();
      spare_ = nullptr;
      link(slab);
    }
    void* slot;
    if (slab->free) {
      slot = slab->free;
      slab->free = slab->free->next;
    } else {
      slot = slab->slots() + slab->handedOut++ * slotSize;
    }
    if (++slab->live == slotsPerSlab)
      unlink(slab);
    return slot;
  }

  void release(void* block) noexcept {
    Slab* slab = slabOf(block);
    Slab* surplus = nullptr;
    {
      std::lock_guard<SpinLock> hold(lock_);
      if (slab->live == slotsPerSlab)
        link(slab);
      auto* slot = static_cast<FreeSlot*>(block);
      slot->next = slab->free;
      slab->free = slot;
      if (--slab->live == 0) {
        unlink(slab);
        slab->reset();
        if (spare_)
          surplus = slab;
        else
          spare_ = slab;
      }
    }
    if (surplus)
      ::operator delete(surplus, std::align_val_t(slabSize));
  }

private:
  struct FreeSlot {
    FreeSlot* next;
  };
  struct Slab {
    Slab* previous;
    Slab* next;
    FreeSlot* free;        // slots given back, reused first
    std::size_t handedOut; // slots taken from the untouched end so far
    std::size_t live;      // slots holding an element
    char* slots() noexcept { return reinterpret_cast<char*>(this) + headerSize; }
    void reset() noexcept {
      free = nullptr;
      handedOut = live = 0;
    }
  };
  static constexpr std::size_t headerSize =
      (sizeof(Slab) + alignof(XElement) - 1) / alignof(XElement) * alignof(XElement);
  static constexpr std::size_t slotsPerSlab = (slabSize - headerSize) / slotSize;

  static Slab* slabOf(void* block) noexcept {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
  }

  static Slab* newSlab() {
    auto* slab = static_cast<Slab*>(::operator new(slabSize, std::align_val_t(slabSize)));
    slab->previous = slab->next = nullptr;
    slab->reset();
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
  Slab* spare_ = nullptr; // an empty slab kept in reserve
};

// Constant-initialised and never destroyed, so that elements made or
// deleted by other static objects' constructors and destructors are served.
static_assert(std::is_trivially_destructible<SpinLock>::value,
              "the slabs' lock must outlive every static element");
ElementSlabs slabs;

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
  if (size == ElementSlabs::slotSize && useSlabs())
    return slabs.allocate();
  return ::operator new(size);
}

void releaseElement(void* block, std::size_t size) noexcept {
  if (!block)
    return;
  if (size == ElementSlabs::slotSize && useSlabs())
    slabs.release(block);
  else
    ::operator delete(block);
}

} // namespace scrpanel::detail
