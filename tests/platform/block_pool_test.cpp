// SPDX-License-Identifier: MIT
// The block pools: every block has room of its own for the size asked, and
// keeps what was written into it, whatever size class it falls into, on
// whichever thread it is freed; blocks of the ordinary heap handed back go
// back to the heap.
#include "scrpanel/platform/BlockPool.h"
#include "scrpanel/platform/CompactVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define SCRPANEL_TEST_HAVE_VALGRIND_H 1
#endif
#endif

namespace {

using scrpanel::allocateBlock;
using scrpanel::blockSlotSize;
using scrpanel::maxPooledBlock;
using scrpanel::releaseBlock;
using scrpanel::usableBlockSize;

struct Block {
  unsigned char* at;
  std::size_t size; // usable
  unsigned char mark;
  std::size_t asked;
};

// Fills the usable size, as the collections do when they take the slot's
// whole capacity.
Block make(std::size_t size, unsigned char mark) {
  auto* at = static_cast<unsigned char*>(allocateBlock(size));
  std::memset(at, mark, usableBlockSize(size));
  return {at, usableBlockSize(size), mark, size};
}

void expectDisjointAndIntact(std::vector<Block>& blocks) {
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.at < b.at; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    std::size_t alignment = b.asked > 0 && b.asked % 16 == 0 ? 16 : 8;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % alignment, 0u)
        << "block " << i << " of " << b.asked << " bytes";
    EXPECT_TRUE(std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.mark; }))
        << "block " << i << " of " << b.size << " bytes was overwritten";
    if (i + 1 < blocks.size()) {
      EXPECT_LE(b.at + b.size, blocks[i + 1].at)
          << "blocks " << i << " and " << i + 1 << " overlap";
    }
  }
}

TEST(BlockPool, UsableSizeCoversTheSizeAskedInEveryClass) {
  for (std::size_t size = 0; size <= maxPooledBlock + 64; ++size) {
    EXPECT_GE(usableBlockSize(size), size) << size;
    if (size > 0 && size <= maxPooledBlock) {
      EXPECT_LT(usableBlockSize(size) - size, 8u) << size;
    }
  }
}

TEST(BlockPool, SlotSizeNamesTheSlotOrTheHeap) {
  for (std::size_t size : {1u, 16u, 17u, 100u, 256u, 257u, 5000u}) {
    void* block = allocateBlock(size);
    std::size_t slot = blockSlotSize(block);
    // 0 for the heap: the pools are off under the sanitizers and valgrind.
    EXPECT_TRUE(slot == 0 || (size <= maxPooledBlock && slot == usableBlockSize(size)))
        << size << " bytes in a slot of " << slot;
    releaseBlock(block);
  }
  // A slot, or nothing at all: never a heap block.
  for (std::size_t size : {1u, 16u, 17u, 100u, 256u, 257u, 5000u}) {
    void* slot = scrpanel::allocatePooledBlock(size);
    if (slot) {
      EXPECT_LE(size, maxPooledBlock);
      EXPECT_EQ(blockSlotSize(slot), usableBlockSize(size)) << size;
    }
    releaseBlock(slot);
  }
  void* heap = ::operator new(64);
  EXPECT_EQ(blockSlotSize(heap), 0u);
  ::operator delete(heap);
  EXPECT_EQ(blockSlotSize(nullptr), 0u);
}

// The collections' storage keeps its elements across growth from pool slots
// to heap blocks, and reserve makes room that later adds use.
TEST(BlockPool, CollectionsGrowFromSlotsIntoTheHeap) {
  struct Wide {
    std::uint64_t a, b, c, d;
  };
  scrpanel::detail::CompactVector<Wide> items;
  std::uint64_t generation = items.generation();
  for (std::uint64_t i = 0; i < 300; ++i) {
    items.pushBack(Wide{i, i * 3, ~i, i + 7});
    EXPECT_NE(items.generation(), generation);
    generation = items.generation();
  }
  items.insert(0, Wide{9, 9, 9, 9});
  ASSERT_EQ(items.size(), 301u);
  EXPECT_EQ(items[0].a, 9u);
  for (std::uint64_t i = 0; i < 300; ++i) {
    const Wide& w = items[i + 1];
    ASSERT_TRUE(w.a == i && w.b == i * 3 && w.c == ~i && w.d == i + 7) << i;
  }
  scrpanel::detail::CompactVector<Wide> copy(items);
  EXPECT_EQ(copy.size(), 301u);
  EXPECT_EQ(copy[300].d, 299u + 7);

  scrpanel::detail::CompactVector<std::uint64_t> reserved;
  reserved.reserve(5);
  const std::uint64_t* first = nullptr;
  for (std::uint64_t i = 0; i < 5; ++i) {
    reserved.pushBack(i);
    if (i == 0)
      first = reserved.begin();
    EXPECT_EQ(reserved.begin(), first) << "an add within the reserved room moved the block";
  }
}

TEST(BlockPool, BlocksOfEverySizeFreedOnOtherThreadsStayApart) {
  constexpr int threads = 4;
  std::vector<std::vector<Block>> made(threads);
  auto makeMany = [&](int t) {
    for (std::size_t i = 0; i < 6000; ++i)
      made[t].push_back(make(i % (maxPooledBlock + 80), static_cast<unsigned char>(t * 50 + i)));
  };
  std::vector<std::thread> makers;
  for (int t = 0; t < threads; ++t)
    makers.emplace_back(makeMany, t);
  for (std::thread& maker : makers)
    maker.join();

  // Each thread frees every other block of its neighbour and makes new ones.
  std::vector<std::vector<Block>> kept(threads), remade(threads);
  auto swapOver = [&](int t) {
    std::vector<Block>& foreign = made[(t + 1) % threads];
    for (std::size_t i = 0; i < foreign.size(); ++i) {
      if (i % 2) {
        kept[t].push_back(foreign[i]);
        continue;
      }
      releaseBlock(foreign[i].at);
      remade[t].push_back(make((i * 7) % (maxPooledBlock + 80), static_cast<unsigned char>(i)));
    }
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(swapOver, t);
  for (std::thread& worker : workers)
    worker.join();

  std::vector<Block> all;
  for (int t = 0; t < threads; ++t) {
    all.insert(all.end(), kept[t].begin(), kept[t].end());
    all.insert(all.end(), remade[t].begin(), remade[t].end());
  }
  expectDisjointAndIntact(all);
  for (const Block& b : all)
    releaseBlock(b.at);
}

bool poolsOn() {
  void* probe = allocateBlock(64);
  bool pooled = blockSlotSize(probe) != 0;
  releaseBlock(probe);
  return pooled;
}

// A large block let go of is kept, with its pages, for the next collection
// that grows as large, which takes it with the elements it holds so far.
TEST(BlockPool, ALargeBlockLetGoOfServesTheNextCollectionThatLarge) {
  if (!poolsOn())
    GTEST_SKIP() << "the pools are off in this build: no block is kept";
  std::size_t size = 0;
  std::free(scrpanel::takeLargeBlock(0, &size)); // one another test left

  constexpr std::uint64_t count = 400000; // 3.2 MB of elements
  auto fill = [](scrpanel::detail::CompactVector<std::uint64_t>& items) {
    for (std::uint64_t i = 0; i < count; ++i)
      items.pushBack(i * 7 + 1);
  };
  const std::uint64_t* first;
  {
    scrpanel::detail::CompactVector<std::uint64_t> items;
    fill(items);
    first = items.begin();
  }
  scrpanel::detail::CompactVector<std::uint64_t> again;
  fill(again);
  EXPECT_EQ(again.begin(), first) << "the block let go of was not taken";
  for (std::uint64_t i = 0; i < count; ++i)
    ASSERT_EQ(again[i], i * 7 + 1) << i;

  // Only a block of the kept sizes is kept, and only a large enough one is
  // handed out.
  constexpr std::size_t mebibyte = std::size_t(1) << 20;
  struct Case {
    std::size_t kept, asked;
    bool given;
  };
  for (const Case& c :
       {Case{mebibyte - 1, 0, false}, Case{scrpanel::keptLargeBlockLimit + 1, 0, false},
        Case{2 * mebibyte, 3 * mebibyte, false}, Case{2 * mebibyte, mebibyte, true}}) {
    SCOPED_TRACE(c.kept);
    scrpanel::keepLargeBlock(std::malloc(c.kept), c.kept);
    size = 0;
    void* taken = scrpanel::takeLargeBlock(c.asked, &size);
    EXPECT_EQ(taken != nullptr, c.given);
    if (taken) {
      EXPECT_EQ(size, c.kept);
    }
    std::free(taken);
    std::free(scrpanel::takeLargeBlock(0, &size));
  }
}

// The 64 KiB regions that blocks lie in: slots freed on any thread must be
// made again, so that rounds of making and freeing keep to the same regions
// instead of taking fresh memory every round.
std::uintptr_t regionOf(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) >> 16;
}

// One maker, one freer: blocks go over while the maker is still making, and
// in the case that ends the maker, only after it has ended.
TEST(BlockPool, SlotsFreedOnAnotherThreadAreMadeAgain) {
  if (!poolsOn())
    GTEST_SKIP() << "the pools are off in this build";
  constexpr std::size_t perRound = 20000; // about 15 slabs of 48-byte slots
  constexpr int rounds = 12;
  for (bool makerEnds : {false, true}) {
    SCOPED_TRACE(makerEnds ? "freed after the maker ended" : "freed while the maker runs");
    std::set<std::uintptr_t> regions;
    for (int round = 0; round < rounds; ++round) {
      std::mutex lock;
      std::condition_variable ready;
      std::vector<Block> handedOver;
      bool done = false;
      auto maker = [&] {
        for (std::size_t i = 0; i < perRound; ++i) {
          Block b = make(48, static_cast<unsigned char>(i * 7 + round));
          std::lock_guard<std::mutex> hold(lock);
          handedOver.push_back(b);
          ready.notify_one();
        }
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        ready.notify_one();
      };
      std::vector<Block> freed;
      auto freer = [&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
          ready.wait(hold, [&] { return done || !handedOver.empty(); });
          std::vector<Block> batch;
          batch.swap(handedOver);
          bool last = done;
          hold.unlock();
          for (const Block& b : batch) {
            // Whatever else happens meanwhile, a block keeps what was written.
            EXPECT_TRUE(
                std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.mark; }));
            regions.insert(regionOf(b.at));
            releaseBlock(b.at);
          }
          hold.lock();
          if (last && handedOver.empty())
            return;
        }
      };
      if (makerEnds) {
        std::thread(maker).join();
        std::thread(freer).join();
      } else {
        std::thread makes(maker), frees(freer);
        makes.join();
        frees.join();
      }
    }
    // Slots never made again would take a round's worth of fresh regions
    // every round.
    const std::size_t oneRound = perRound * 48 / 65536 + 1;
    EXPECT_LE(regions.size(), 2 * oneRound);
  }
}

// A thread that ends keeps blocks of its own in use; its slabs' free slots
// serve the next thread that needs their size, and the blocks stay intact
// and can be freed by any thread later.
TEST(BlockPool, ThreadsThatEndWithBlocksInUseLeaveTheirSlabsToOthers) {
  if (!poolsOn())
    GTEST_SKIP() << "the pools are off in this build";
  constexpr int threads = 200;
  std::vector<Block> kept;
  for (int t = 0; t < threads; ++t)
    std::thread([&] { kept.push_back(make(72, static_cast<unsigned char>(t))); }).join();
  std::set<std::uintptr_t> regions;
  for (const Block& b : kept)
    regions.insert(regionOf(b.at));
  EXPECT_LE(regions.size(), 2u) << "each ended thread's slab was left unused";
  expectDisjointAndIntact(kept);

  // Freed from two threads at once, and made again there.
  std::vector<Block> remade[2];
  auto freeHalf = [&](int half) {
    for (std::size_t i = half; i < kept.size(); i += 2) {
      releaseBlock(kept[i].at);
      remade[half].push_back(make(72, static_cast<unsigned char>(i + 100)));
    }
  };
  std::thread first(freeHalf, 0), second(freeHalf, 1);
  first.join();
  second.join();
  std::vector<Block> all(remade[0]);
  all.insert(all.end(), remade[1].begin(), remade[1].end());
  expectDisjointAndIntact(all);
  for (const Block& b : all)
    releaseBlock(b.at);
}

// Threads that start and end all the time, each freeing blocks that
// others made, some of them of threads that have ended, while it makes its
// own: slabs are let go, left and taken over while blocks in them are freed.
TEST(BlockPool, BlocksPassBetweenThreadsThatComeAndGo) {
  std::mutex lock;
  std::vector<Block> pool; // blocks made by one thread, for another to free
  std::atomic<int> spoilt{0};
  auto worker = [&](int seed) {
    std::vector<Block> mine;
    for (int i = 0; i < 1500; ++i)
      mine.push_back(make(static_cast<std::size_t>((seed * 31 + i * 7) % 200),
                          static_cast<unsigned char>(seed + i)));
    std::vector<Block> taken;
    {
      std::lock_guard<std::mutex> hold(lock);
      std::size_t n = std::min<std::size_t>(pool.size(), 1000);
      taken.assign(pool.end() - static_cast<std::ptrdiff_t>(n), pool.end());
      pool.resize(pool.size() - n);
      pool.insert(pool.end(), mine.begin() + 500, mine.end()); // left for others
    }
    for (const Block& b : taken) {
      if (!std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.mark; }))
        ++spoilt;
      releaseBlock(b.at);
    }
    for (std::size_t i = 0; i < 500; ++i)
      releaseBlock(mine[i].at);
  };
  for (int generation = 0; generation < 20; ++generation) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back(worker, generation * 4 + t);
    for (std::thread& thread : threads)
      thread.join();
  }
  EXPECT_EQ(spoilt.load(), 0);
  expectDisjointAndIntact(pool);
  for (const Block& b : pool)
    releaseBlock(b.at);
}

// Blocks made and freed by a thread's own destructors of thread-local
// objects, after its slabs have been left, come from the heap, and still
// go to any thread.
std::vector<Block> madeWhileEnding;
std::vector<scrpanel::detail::CompactVector<std::uint64_t>> collectionsMadeWhileEnding;
struct EndsLate {
  bool armed = false;
  ~EndsLate() {
    if (!armed)
      return;
    // Their blocks come from the heap, and must be told from slots when
    // they grow and when another thread frees them.
    for (std::uint64_t n = 1; n <= 40; n += 13) {
      scrpanel::detail::CompactVector<std::uint64_t> items;
      for (std::uint64_t i = 0; i < n; ++i)
        items.pushBack(i * 7);
      collectionsMadeWhileEnding.push_back(std::move(items));
    }
    for (int i = 0; i < 300; ++i) {
      Block b = make(static_cast<std::size_t>(i % 300), static_cast<unsigned char>(i));
      if (i % 3)
        madeWhileEnding.push_back(b);
      else
        releaseBlock(b.at);
    }
  }
};
thread_local EndsLate endsLate;

TEST(BlockPool, BlocksOfAnEndingThreadAreServed) {
  std::thread([] {
    endsLate.armed = true; // constructed first, so destroyed last
    std::vector<void*> early;
    for (int i = 0; i < 100; ++i)
      early.push_back(allocateBlock(40));
    for (void* block : early)
      releaseBlock(block);
  }).join();
  ASSERT_EQ(madeWhileEnding.size(), 200u);
  expectDisjointAndIntact(madeWhileEnding);
  for (const Block& b : madeWhileEnding)
    releaseBlock(b.at);
  madeWhileEnding.clear();
  ASSERT_EQ(collectionsMadeWhileEnding.size(), 4u);
  for (auto& items : collectionsMadeWhileEnding) {
    items.pushBack(1);
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
      ASSERT_EQ(items[i], i * 7);
  }
  collectionsMadeWhileEnding.clear();
}

// The address space the process has mapped, from /proc/self/statm.
std::size_t mappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Makes `bytes` worth of 64-byte blocks and frees them all, on the calling
// thread, and answers how much the process mapped meanwhile.
std::size_t mappedByMakingAndFreeing(std::size_t bytes) {
  std::vector<void*> blocks;
  blocks.reserve(bytes / 64);
  const std::size_t before = mappedBytes();
  while (blocks.size() < bytes / 64)
    blocks.push_back(allocateBlock(64));
  const std::size_t after = mappedBytes();
  for (void* block : blocks)
    releaseBlock(block);
  return after > before ? after - before : 0;
}

// A thread keeps some of the slabs it emptied for its own next blocks. The
// rest it hands back at once, and what it kept when it ends: either way
// the next thread's blocks come from those slabs, not from fresh memory.
TEST(BlockPool, EmptySlabsAThreadKeepsServeOtherThreads) {
  if (!poolsOn())
    GTEST_SKIP() << "the pools are off in this build";
  constexpr std::size_t mebibyte = std::size_t(1) << 20;
  // More than a thread keeps for itself (32 MiB), and it stays alive.
  std::mutex lock;
  std::condition_variable changed;
  bool emptied = false, mayEnd = false;
  std::thread keeper([&] {
    mappedByMakingAndFreeing(96 * mebibyte);
    std::unique_lock<std::mutex> hold(lock);
    emptied = true;
    changed.notify_all();
    changed.wait(hold, [&] { return mayEnd; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return emptied; });
  }
  std::size_t mapped = 0;
  std::thread([&] { mapped = mappedByMakingAndFreeing(64 * mebibyte); }).join();
  EXPECT_LT(mapped, 16 * mebibyte) << "the slabs beyond what a thread keeps were not handed back";
  {
    std::lock_guard<std::mutex> hold(lock);
    mayEnd = true;
    changed.notify_all();
  }
  keeper.join();
  // Both threads have ended: every slab they emptied serves a third one.
  std::thread([&] { mapped = mappedByMakingAndFreeing(96 * mebibyte); }).join();
  EXPECT_LT(mapped, 16 * mebibyte) << "the slabs a thread kept were lost when it ended";
}

// Whether the system puts a mapping's pages in place when asked to.
bool systemPopulatesPages() {
#ifdef MADV_POPULATE_WRITE
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED)
    return false;
  const bool done = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
  munmap(probe, page);
  return done;
#else
  return false;
#endif
}

// The blocks from `first` on whose page the system has not put in
// place.
std::size_t blocksOnMissingPages(const std::vector<void*>& blocks, std::size_t first) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t missing = 0;
  for (std::size_t i = first; i < blocks.size(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]) & ~(page - 1);
    unsigned char resident = 0;
    if (mincore(reinterpret_cast<void*>(at), page, &resident) != 0 || (resident & 1) == 0)
      ++missing;
  }
  return missing;
}

// Once a thread has taken a few MiB of slabs, a fresh slab comes with its
// pages in place: a large read does not fault them in one at a time. The
// blocks are never written, so their pages are there only if the pools put
// them there (or a slab used before kept them).
TEST(BlockPool, LaterSlabsComeWithTheirPagesInPlace) {
  if (!poolsOn())
    GTEST_SKIP() << "the pools are off in this build";
  if (!systemPopulatesPages())
    GTEST_SKIP() << "this system does not populate pages on request";
  constexpr std::size_t mebibyte = std::size_t(1) << 20;
  std::vector<void*> blocks;
  while (blocks.size() < 32 * mebibyte / maxPooledBlock)
    blocks.push_back(allocateBlock(maxPooledBlock));
  // The last 8 MiB lie well beyond the 8 MiB that the thread takes first.
  EXPECT_EQ(blocksOnMissingPages(blocks, blocks.size() - 8 * mebibyte / maxPooledBlock), 0u);
  for (void* block : blocks)
    releaseBlock(block);
}

TEST(BlockPool, HeapBlocksHandedBackGoToTheHeap) {
  std::vector<Block> live;
  for (int i = 0; i < 4000; ++i) {
    if (i % 2) {
      auto* at = static_cast<unsigned char*>(::operator new(48));
      std::memset(at, 0x5a, 48);
      releaseBlock(at); // as delete does for an element made with ::new
    }
    live.push_back(make(48, static_cast<unsigned char>(i)));
  }
  releaseBlock(nullptr);
  expectDisjointAndIntact(live);
  for (const Block& b : live)
    releaseBlock(b.at);
}

// A child forked while another thread is inside the pools must still get
// blocks: a lock held across fork would hang it.
TEST(BlockPool, AChildForkedWhileAnotherThreadAllocatesGetsBlocks) {
#ifdef SCRPANEL_TEST_HAVE_VALGRIND_H
  if (RUNNING_ON_VALGRIND)
    GTEST_SKIP() << "the pools are off under valgrind, and forking under it is slow";
#endif
  if (!poolsOn()) // AddressSanitizer: every block is the sanitizer's heap block
    GTEST_SKIP() << "the pools are off in this build";
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  // Blocks of one size made and freed in runs of a few slabs, so that the
  // threads take slabs from the shared ones and give them back all the
  // time. The vector's room is made first: only the pools are exercised
  // across fork, not the heap.
  auto churn = [&] {
    std::vector<void*> held;
    held.reserve(3000);
    ++running;
    while (!stop.load()) {
      for (int i = 0; i < 3000; ++i)
        held.push_back(allocateBlock(64));
      for (void* block : held)
        releaseBlock(block);
      held.clear();
    }
  };
  std::vector<std::thread> busy;
  for (int t = 0; t < 3; ++t)
    busy.emplace_back(churn);
  while (running.load() < 3)
    std::this_thread::yield();
  for (int round = 0; round < 100; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(60); // a hung child ends by the signal, which fails the test
      static void* held[4000];
      for (int i = 0; i < 4000; ++i)
        held[i] = allocateBlock(static_cast<std::size_t>(i % 250));
      for (void* block : held)
        releaseBlock(block);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
  }
  stop = true;
  for (std::thread& thread : busy)
    thread.join();
}

} // namespace
