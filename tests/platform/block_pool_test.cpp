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
#include <cstdint>
#include <cstring>
#include <new>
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
  void* probe = allocateBlock(64);
  bool pooled = blockSlotSize(probe) != 0;
  releaseBlock(probe);
  if (!pooled) // AddressSanitizer: every block is the sanitizer's heap block
    GTEST_SKIP() << "the pools are off in this build";
  std::atomic<bool> stop{false};
  // Blocks of one size made and freed in runs longer than a thread's cache,
  // so that the threads are in and out of the shared lock all the time.
  auto churn = [&] {
    std::vector<void*> held;
    while (!stop.load()) {
      for (int i = 0; i < 512; ++i)
        held.push_back(allocateBlock(64));
      for (void* block : held)
        releaseBlock(block);
      held.clear();
    }
  };
  std::vector<std::thread> busy;
  for (int t = 0; t < 3; ++t)
    busy.emplace_back(churn);
  for (int round = 0; round < 100; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(60); // a hung child ends by the signal, which fails the test
      std::vector<void*> held;
      for (int i = 0; i < 4000; ++i)
        held.push_back(allocateBlock(static_cast<std::size_t>(i % 250)));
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
