// SPDX-License-Identifier: MIT
// Slabs of 64 KiB, each cut into slots of one size and owned by one thread
// at a time. The owner makes and frees its slots without a lock or an
// atomic instruction. A slot freed on another thread goes onto the slab's
// list of remote frees, which takes one compare-and-swap and which the
// owner takes whole when it runs out of slots. Each thread keeps the slabs
// it emptied, up to 32 MiB, for its own next blocks, and trades empty slabs
// with the shared ones in batches: the shared lock is taken once per batch,
// to obtain an orphan and when a thread ends, not per block nor per slab,
// so that threads reading files of their own do not wait for each other.
//
// A slab whose owner has used up its slots is let go: it belongs to nobody
// until a thread frees a slot into it, which takes it over, so that its
// slots are made again on a thread that frees them. A thread that ends
// lets go of its slabs that still hold blocks; those wait, per size, for a
// thread that needs slots of their size, and a free into one of them takes
// it over as well.
#include "scrpanel/platform/BlockPool.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  return (size - (size != 0)) / granule; // 0 shares the smallest class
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

// Which thread owns a slab: a number given to each thread when it first
// takes a slab, never given twice (a thread's storage may be reused by a
// later thread, also in a forked child), or nobody.
using Token = std::uintptr_t;
constexpr Token nobody = ~Token(0);
std::atomic<Token> lastToken{0};

// A slab's remote frees fit in one word, so that a slot is pushed, and the
// list taken whole, by one atomic instruction: the newest slot's offset in
// the slab (0 for none; the header comes first), the number of slots on
// the list, whether the slab is let go, and whether it was let go by a
// thread that ended, and so may be among the orphans.
constexpr std::uint32_t offsetMask = 0xffff;
constexpr unsigned countShift = 16;
constexpr std::uint32_t countMask = std::uint32_t(0x3fff) << countShift;
constexpr std::uint32_t letGo = std::uint32_t(1) << 30;
constexpr std::uint32_t orphaned = std::uint32_t(1) << 31;

// The header at the start of each slab. A slab is aligned to its own size,
// so that a slot finds its slab by masking its address.
struct Slab {
  // The owner's alone; a thread that takes a slab over receives them with
  // it, by the atomic instruction that takes it.
  FreeSlot* free;     // slots freed by the owner, made again first
  char* untouched;    // the slots never made start here,
  char* end;          // and end here
  Slab* previous;     // on the owner's list of its slabs of one size,
  Slab* next;         // or, without an owner, on one of the shared lists
  std::uint32_t live; // made and not yet known to be free
  // Fixed while any slot of the slab is in use.
  std::uint16_t slotSize;
  std::uint8_t sizeClass;
  bool listed; // among the orphans; under the shared lock
  std::atomic<Token> owner;
  std::atomic<std::uint32_t> remote; // see offsetMask
};
// Rounded to 16, so that slots whose size is a multiple of 16 are 16-aligned.
constexpr std::size_t headerSize = (sizeof(Slab) + 15) / 16 * 16;
static_assert(headerSize <= 64, "a slab's header fits in one cache line");
static_assert((slabSize - headerSize) / granule < (countMask >> countShift),
              "the count of remote frees holds every slot of a slab");
static_assert(classCount <= 256 && maxPooledBlock <= UINT16_MAX, "slot sizes fit the header");

Slab* slabOf(const void* block) noexcept {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
}

FreeSlot* slotAt(Slab* slab, std::uint32_t offset) noexcept {
  return offset ? reinterpret_cast<FreeSlot*>(reinterpret_cast<char*>(slab) + offset) : nullptr;
}

bool hasSlot(const Slab* slab) noexcept {
  return slab->free || slab->untouched != slab->end;
}

// Puts the slots of a remote list taken from the slab's word on its own
// list. The list is walked only when the owner's list is not empty: when a
// slab is taken over, or its thread ends.
void gather(Slab* slab, std::uint32_t word) noexcept {
  FreeSlot* chain = slotAt(slab, word & offsetMask);
  if (!chain)
    return;
  slab->live -= (word & countMask) >> countShift;
  if (slab->free) {
    FreeSlot* last = chain;
    while (last->next)
      last = last->next;
    last->next = slab->free;
  }
  slab->free = chain;
}

// The owner takes the slab's remote frees; false when there are none.
bool collect(Slab* slab) noexcept {
  if ((slab->remote.load(std::memory_order_relaxed) & offsetMask) == 0)
    return false;
  gather(slab, slab->remote.exchange(0, std::memory_order_acquire));
  return true;
}

// The owner lets go of a slab; false when remote frees came in first,
// which it has then collected instead. A thread that ends also marks its
// slab orphaned.
bool letGoOf(Slab* slab, Token token, std::uint32_t mark) noexcept {
  // Nobody first: once the slab is let go another thread may take it over
  // and set itself as the owner.
  slab->owner.store(nobody, std::memory_order_relaxed);
  std::uint32_t expected = 0;
  if (slab->remote.compare_exchange_strong(expected, mark, std::memory_order_release,
                                           std::memory_order_relaxed))
    return true;
  slab->owner.store(token, std::memory_order_relaxed);
  gather(slab, slab->remote.exchange(0, std::memory_order_acquire));
  return false;
}

// Takes over a slab that was let go, with its remote frees; answers the
// slab's word as it was taken, or 0 when another thread took it first.
std::uint32_t takeOver(Slab* slab, Token token) noexcept {
  std::uint32_t word = slab->remote.load(std::memory_order_relaxed);
  do {
    if (!(word & letGo))
      return 0;
  } while (!slab->remote.compare_exchange_weak(word, 0, std::memory_order_acquire,
                                               std::memory_order_relaxed));
  slab->owner.store(token, std::memory_order_relaxed);
  gather(slab, word);
  return word;
}

void link(Slab*& list, Slab* slab) noexcept {
  slab->previous = nullptr;
  slab->next = list;
  if (list)
    list->previous = slab;
  list = slab;
}

void unlink(Slab*& list, Slab* slab) noexcept {
  if (slab->previous)
    slab->previous->next = slab->next;
  else
    list = slab->next;
  if (slab->next)
    slab->next->previous = slab->previous;
  slab->previous = slab->next = nullptr;
}

// Makes an empty slab one of slots of one size, owned by `token`.
void format(Slab* slab, std::size_t sizeClass, Token token) noexcept {
  std::size_t slotSize = classSlotSize(sizeClass);
  char* first = reinterpret_cast<char*>(slab) + headerSize;
  slab->free = nullptr;
  slab->untouched = first;
  slab->end = first + (slabSize - headerSize) / slotSize * slotSize;
  slab->previous = slab->next = nullptr;
  slab->live = 0;
  slab->slotSize = static_cast<std::uint16_t>(slotSize);
  slab->sizeClass = static_cast<std::uint8_t>(sizeClass);
  slab->listed = false;
  slab->owner.store(token, std::memory_order_relaxed);
  slab->remote.store(0, std::memory_order_relaxed);
}

// Empty slabs, with their pages, linked by `next`: a thread keeps two such
// batches for itself and hands a full one to the shared slabs whole, or
// takes one whole from there, so that a thread that reads and deletes a
// large file takes the shared lock once per batch of slabs and never walks
// a list under it. Plain data, as the thread's state is.
struct SlabBatch {
  static constexpr std::size_t size = 256; // 16 MiB
  Slab* first;
  std::size_t count;

  void push(Slab* slab) noexcept {
    slab->next = first;
    first = slab;
    ++count;
  }
  Slab* pop() noexcept {
    Slab* slab = first;
    first = slab->next;
    slab->next = nullptr;
    --count;
    return slab;
  }
};

// The slabs no thread owns: empty ones, kept for any size and beyond a bound
// without their pages, and the orphans of each size.
// Aligned to cache lines, so that the lock and the lists it guards share no
// line with what every block reads: the registry, the thread-local state.
class alignas(64) SharedSlabs {
public:
  constexpr SharedSlabs() noexcept = default;

  // A slab of one size for `token`, with a free slot: an orphan of that
  // size, else an empty slab. Null only when no memory is left. When
  // `spares` is empty and a batch of empty slabs is kept, it gets that.
  // With `mayPopulate`, a fresh slab comes with its pages in place.
  Slab* obtain(std::size_t sizeClass, Token token, SlabBatch& spares, bool mayPopulate) noexcept {
    Slab* slab;
    bool fresh = false;
    {
      std::lock_guard<SpinLock> hold(lock_);
      if ((slab = orphanOf(sizeClass, token)))
        return slab;
      slab = spareSlab(fresh);
      if (spares.count == 0 && batches_)
        spares = popBatch();
    }
    // Outside the lock: the system's work on the pages holds up no other
    // thread.
    if (fresh && mayPopulate)
      populatePages(slab);
    if (slab)
      format(slab, sizeClass, token);
    return slab;
  }

  // An orphan of one size taken over for `token`, or null.
  Slab* obtainOrphan(std::size_t sizeClass, Token token) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    return orphanOf(sizeClass, token);
  }

  // Whether any slab waits among the orphans, which come before a thread's
  // own empty slabs: read without the lock, so only a hint.
  bool hasOrphans() const noexcept { return orphanCount_.load(std::memory_order_relaxed) != 0; }

  // Takes back a batch of empty slabs, which is empty afterwards.
  void giveBack(SlabBatch& batch) noexcept {
    if (batch.count == 0)
      return;
    {
      std::lock_guard<SpinLock> hold(lock_);
      if (keptCount_ + batch.count <= keptLimit) {
        pushBatch(batch);
      } else {
        while (Slab* slab = batch.first) {
          batch.first = slab->next;
          keepSpare(slab);
        }
      }
    }
    batch = SlabBatch{};
  }

  // Takes back an empty slab that its owner has let go of.
  void giveBack(Slab* slab) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    keepSpare(slab);
  }

  // A slab of a thread that ends: given back when it is empty, else it
  // waits among the orphans for a thread that needs its size or frees one
  // of its blocks. Let go and listed under the lock, so that a thread that
  // takes it over at once finds it listed.
  void leave(Slab* slab, Token token) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    do {
      if (slab->live == 0) {
        slab->owner.store(nobody, std::memory_order_relaxed);
        keepSpare(slab);
        return;
      }
    } while (!letGoOf(slab, token, letGo | orphaned));
    slab->listed = true;
    link(orphans_[slab->sizeClass], slab);
    orphanCount_.fetch_add(1, std::memory_order_relaxed);
  }

  // A thread took over a slab marked orphaned by a free: it leaves the
  // orphans, if it is still among them.
  void claim(Slab* slab) noexcept {
    std::lock_guard<SpinLock> hold(lock_);
    if (slab->listed) {
      unlink(orphans_[slab->sizeClass], slab);
      slab->listed = false;
      orphanCount_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  bool owns(const void* block) const noexcept { return registry_.contains(block); }

  void lockForFork() noexcept { lock_.lock(); }
  void unlockAfterFork() noexcept { lock_.unlock(); }

private:
  // Empty slabs keep their pages, for the next read, up to 1 GiB: what the
  // elements of a 200 MiB panel file take, so that reading a large file
  // again neither faults its pages in anew nor pays the system for taking
  // them back. Beyond that their pages are offered back to the system (all
  // but the first, which holds the slab's header and its place on the
  // list). Slabs stay slabs: their addresses are never given back. Each
  // thread keeps up to two batches of its own besides (SlabBatch).
  static constexpr std::size_t keptLimit = 16384;
  // Slabs are cut from chunks of 2 MiB, mapped from the system at once.
  static constexpr std::size_t slabsPerChunk = 32;

  // Under the lock. An orphan of the size that can be taken over, or null.
  Slab* orphanOf(std::size_t sizeClass, Token token) noexcept {
    while (Slab* slab = orphans_[sizeClass]) {
      unlink(orphans_[sizeClass], slab);
      slab->listed = false;
      orphanCount_.fetch_sub(1, std::memory_order_relaxed);
      // Taken over by a free since it was listed, or used up by a thread
      // that took it over and let it go again.
      if (takeOver(slab, token) && (hasSlot(slab) || !letGoOf(slab, token, letGo)))
        return slab;
    }
    return nullptr;
  }

  // Under the lock. The batches kept are stacked through their first slabs,
  // which also hold their counts: those fields serve no purpose while a slab
  // is empty and no thread's.
  void pushBatch(const SlabBatch& batch) noexcept {
    batch.first->previous = batches_;
    batch.first->live = static_cast<std::uint32_t>(batch.count);
    batches_ = batch.first;
    keptCount_ += batch.count;
  }
  SlabBatch popBatch() noexcept {
    Slab* first = batches_;
    batches_ = first->previous;
    const SlabBatch batch{first, first->live};
    first->previous = nullptr;
    first->live = 0;
    keptCount_ -= batch.count;
    return batch;
  }

  // Under the lock. An empty slab with its pages first, then one whose pages
  // went back, then a fresh one, which sets `fresh`.
  Slab* spareSlab(bool& fresh) noexcept {
    Slab* slab = kept_;
    if (slab) {
      kept_ = slab->next;
      --keptCount_;
    } else if (batches_) {
      // The first of the top batch; the rest of it stays a batch.
      SlabBatch batch = popBatch();
      slab = batch.pop();
      if (batch.count != 0)
        pushBatch(batch);
    } else if ((slab = released_)) {
      released_ = slab->next;
    } else {
      slab = freshSlab();
      fresh = slab != nullptr;
    }
    return slab;
  }

  // A fresh slab's pages, all put in place by one call rather than faulted
  // in one at a time as its blocks are first written: a large first read
  // spends a tenth of its time less. A system that cannot do it (before
  // Linux 5.14) answers each call with EINVAL and faults the pages in as
  // before; either way errno is left as the caller had it.
  static void populatePages(Slab* slab) noexcept {
#ifdef MADV_POPULATE_WRITE
    const int callersErrno = errno;
    ::madvise(slab, slabSize, MADV_POPULATE_WRITE);
    errno = callersErrno;
#else
    static_cast<void>(slab);
#endif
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

  SpinLock lock_;
  Slab* orphans_[classCount] = {}; // per size, slabs of ended threads
  std::atomic<std::size_t> orphanCount_{0};
  Slab* kept_ = nullptr;    // empty slabs that keep their pages,
  Slab* batches_ = nullptr; // and batches of them, counted in keptCount_
  std::size_t keptCount_ = 0;
  Slab* released_ = nullptr;  // empty slabs whose pages went back
  char* chunkNext_ = nullptr; // the slabs of the chunk not yet used
  char* chunkEnd_ = nullptr;
  alignas(64) SlabRegistry registry_;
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

// A thread's slabs. Plain data, so that it needs no construction and is
// usable at any time of the thread's life. Every slab the thread owns is on
// the list of its size, which starts with the current one, where blocks are
// made; the others have a free slot each, and a slab used up is let go. When
// the thread ends (see ThreadEnd) it lets go of them all, hands its empty
// ones back, and its later blocks come from the ordinary heap.
struct ThreadHeap {
  Slab* current[classCount];
  SlabBatch spares;          // empty slabs of the thread's own, taken first,
  SlabBatch full;            // and a batch of them behind
  Token token;               // 0 until the thread first owns a slab
  std::size_t slabsObtained; // from the shared slabs
  bool ended;
};

// The slabs a thread takes from the shared ones before the pages of the
// fresh ones it takes are put in place at once (populatePages): 8 MiB.
// A thread that reads only small files keeps only the pages it writes
// resident, however many such threads there are.
constexpr std::size_t lazySlabs = 128;

// Initial-exec: reached without a call into the dynamic linker, which the
// general model of a shared library would make on every block.
#if defined(__GNUC__)
#define SCRPANEL_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define SCRPANEL_FAST_TLS
#endif
thread_local ThreadHeap heap SCRPANEL_FAST_TLS{};

// The rare ways out of making and freeing, kept out of line so that the
// common ones need no stack frame.
#if defined(__GNUC__)
#define SCRPANEL_RARE __attribute__((noinline))
#else
#define SCRPANEL_RARE
#endif

struct ThreadEnd {
  ~ThreadEnd() {
    ThreadHeap& own = heap;
    own.ended = true;
    for (Slab*& first : own.current) {
      Slab* slab = first;
      first = nullptr;
      while (slab) {
        Slab* next = slab->next;
        slabs.leave(slab, own.token);
        slab = next;
      }
    }
    slabs.giveBack(own.spares);
    slabs.giveBack(own.full);
  }
  void arm() noexcept {}
};
thread_local ThreadEnd threadEnd;

// Whether the thread may own slabs: not once it is ending.
bool mayOwn(ThreadHeap& own) noexcept {
  if (own.ended)
    return false;
  if (own.token == 0) {
    threadEnd.arm(); // constructs it, so that its destructor runs
    own.token = lastToken.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  return true;
}

void* makeFrom(Slab* slab) noexcept {
  ++slab->live;
  if (FreeSlot* slot = slab->free) {
    slab->free = slot->next;
    return slot;
  }
  void* slot = slab->untouched;
  slab->untouched += slab->slotSize;
  return slot;
}

// A slab for the thread's blocks of one size: an orphan of the size, else
// one of the thread's empty ones, else one of the shared slabs.
Slab* takeSlab(ThreadHeap& own, std::size_t sizeClass) noexcept {
  if (own.spares.count == 0) {
    own.spares = own.full;
    own.full = SlabBatch{};
  }
  if (own.spares.count == 0) // the shared slabs look for an orphan first
    return slabs.obtain(sizeClass, own.token, own.spares, ++own.slabsObtained > lazySlabs);
  if (slabs.hasOrphans())
    if (Slab* orphan = slabs.obtainOrphan(sizeClass, own.token))
      return orphan;
  Slab* slab = own.spares.pop();
  format(slab, sizeClass, own.token);
  return slab;
}

// The current slab of the size has no free slot: its remote frees, else
// the next slab on the list, else one from the shared slabs.
void* makeSlow(ThreadHeap& own, std::size_t sizeClass) noexcept {
  if (!mayOwn(own))
    return nullptr;
  Slab*& current = own.current[sizeClass];
  for (;;) {
    Slab* slab = current;
    if (!slab) {
      if (!(current = takeSlab(own, sizeClass)))
        return nullptr;
      continue;
    }
    if (hasSlot(slab) || collect(slab))
      return makeFrom(slab);
    // Off the list before it is let go: another thread may take it at once.
    Slab* next = slab->next;
    current = next;
    if (next)
      next->previous = nullptr;
    slab->next = nullptr;
    if (!letGoOf(slab, own.token, letGo)) {
      // Frees came in meanwhile: it stays the current one.
      slab->next = next;
      if (next)
        next->previous = slab;
      current = slab;
    }
  }
}

// Every slot of a slab the thread owns is free, and it is not the current
// one: it becomes one of the thread's spares, for any size, and a batch of
// them goes back when there are too many. The thread is not ending: one
// that ends owns no slab any more.
SCRPANEL_RARE void giveBackEmpty(ThreadHeap& own, Slab* slab) noexcept {
  assert(!own.ended && "a thread that ended freed into a slab of its own");
  slab->previous->next = slab->next;
  if (slab->next)
    slab->next->previous = slab->previous;
  slab->owner.store(nobody, std::memory_order_relaxed);
  own.spares.push(slab);
  if (own.spares.count == SlabBatch::size) {
    slabs.giveBack(own.full);
    own.full = own.spares;
    own.spares = SlabBatch{};
  }
}

// A slot of a slab the thread owns. The current slab stays when it empties,
// so that a block made and freed in turn does not fetch and give back a
// slab each time.
inline void freeOwn(ThreadHeap& own, Slab* slab, FreeSlot* slot) noexcept {
  slot->next = slab->free;
  slab->free = slot;
  if (--slab->live == 0 && slab != own.current[slab->sizeClass])
    giveBackEmpty(own, slab);
}

// A slot of another thread's slab, or of one let go, which the thread then
// takes over.
SCRPANEL_RARE void freeRemote(ThreadHeap& own, Slab* slab, FreeSlot* slot) noexcept {
  std::uint32_t word = slab->remote.load(std::memory_order_relaxed);
  for (;;) {
    if ((word & letGo) && mayOwn(own)) {
      if (!slab->remote.compare_exchange_weak(word, 0, std::memory_order_acquire,
                                              std::memory_order_relaxed))
        continue;
      slab->owner.store(own.token, std::memory_order_relaxed);
      if (word & orphaned)
        slabs.claim(slab);
      gather(slab, word);
      // Behind the current slab, which it follows when that is used up.
      Slab*& current = own.current[slab->sizeClass];
      if (current) {
        slab->previous = current;
        slab->next = current->next;
        if (slab->next)
          slab->next->previous = slab;
        current->next = slab;
      } else {
        slab->previous = slab->next = nullptr;
        current = slab;
      }
      freeOwn(own, slab, slot);
      return;
    }
    slot->next = slotAt(slab, word & offsetMask);
    std::uint32_t pushed =
        ((word & ~offsetMask) + (std::uint32_t(1) << countShift)) |
        static_cast<std::uint32_t>(reinterpret_cast<char*>(slot) - reinterpret_cast<char*>(slab));
    if (slab->remote.compare_exchange_weak(word, pushed, std::memory_order_release,
                                           std::memory_order_relaxed))
      return;
  }
}

inline void freeSlot(void* block) noexcept {
  ThreadHeap& own = heap;
  Slab* slab = slabOf(block);
  auto* slot = static_cast<FreeSlot*>(block);
  if (slab->owner.load(std::memory_order_relaxed) == own.token)
    freeOwn(own, slab, slot);
  else
    freeRemote(own, slab, slot);
}

// Whether blocks come from the slabs: not under valgrind either, so that
// each block is one its leak check can see. Known after the first block.
enum class Pools : unsigned char { unknown, on, off };
std::atomic<Pools> pools{Pools::unknown};

bool poolsOn() noexcept {
  return pools.load(std::memory_order_relaxed) == Pools::on;
}

SCRPANEL_RARE bool usePools() noexcept {
  Pools known = pools.load(std::memory_order_relaxed);
  if (known == Pools::unknown) {
#if !SCRPANEL_BLOCK_POOLS
    known = Pools::off;
#elif defined(SCRPANEL_HAVE_VALGRIND_H)
    known = RUNNING_ON_VALGRIND ? Pools::off : Pools::on;
#else
    known = Pools::on;
#endif
    pools.store(known, std::memory_order_relaxed);
  }
  return known == Pools::on;
}

// A slot of the thread's current slab of the size, or null: the common way.
inline void* fromCurrentSlab(std::size_t size) noexcept {
  if (size <= maxPooledBlock && poolsOn()) {
    Slab* slab = heap.current[classOf(size)];
    if (slab && hasSlot(slab))
      return makeFrom(slab);
  }
  return nullptr;
}

// A slot that the thread's current slab of its size cannot give, or null.
SCRPANEL_RARE void* allocatePooledSlow(std::size_t size) noexcept {
  if (size > maxPooledBlock || !usePools())
    return nullptr;
  return makeSlow(heap, classOf(size));
}

// A block when the slabs give no slot: from the heap, with the whole slot
// size, which usableBlockSize promised.
SCRPANEL_RARE void* allocateSlow(std::size_t size) {
  if (void* slot = allocatePooledSlow(size))
    return slot;
  return ::operator new(size > maxPooledBlock ? size : classSlotSize(classOf(size)));
}

// The large block kept, which holds its size in its first bytes while kept.
std::atomic<void*> keptLarge{nullptr};

std::size_t keptSize(void* block) noexcept {
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

} // namespace

namespace scrpanel {

void keepLargeBlock(void* block, std::size_t bytes) noexcept {
  if (!block)
    return;
  if (bytes < keptLargeBlockMinimum || bytes > keptLargeBlockLimit || !usePools()) {
    std::free(block);
    return;
  }
  std::memcpy(block, &bytes, sizeof bytes);
  std::free(keptLarge.exchange(block, std::memory_order_acq_rel));
}

void* takeLargeBlock(std::size_t bytes, std::size_t* size) noexcept {
  if (!keptLarge.load(std::memory_order_relaxed))
    return nullptr;
  void* kept = keptLarge.exchange(nullptr, std::memory_order_acq_rel);
  if (!kept)
    return nullptr;
  const std::size_t keptBytes = keptSize(kept);
  if (keptBytes < bytes) {
    keepLargeBlock(kept, keptBytes);
    return nullptr;
  }
  *size = keptBytes;
  return kept;
}

void* allocatePooledBlock(std::size_t size) noexcept {
  if (void* slot = fromCurrentSlab(size))
    return slot;
  return allocatePooledSlow(size);
}

void* allocateBlock(std::size_t size) {
  if (void* slot = fromCurrentSlab(size))
    return slot;
  return allocateSlow(size);
}

void releaseBlock(void* block) noexcept {
  if (!block)
    return;
  // Decided by the address alone: a block of the ordinary heap, made when
  // the slabs had no room or by ::operator new, goes back there.
  if (slabs.owns(block))
    freeSlot(block);
  else
    ::operator delete(block);
}

std::size_t usableBlockSize(std::size_t size) noexcept {
  return size <= maxPooledBlock ? classSlotSize(classOf(size)) : size;
}

std::size_t blockSlotSize(const void* block) noexcept {
  return block && slabs.owns(block) ? slabOf(block)->slotSize : 0;
}

} // namespace scrpanel
