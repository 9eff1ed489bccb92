// SPDX-License-Identifier: MIT
// The live heap of a benchmark program, counted through a replaced global
// operator new (every form, the over-aligned ones included). The library's
// block pools map their slabs directly, so their blocks are not counted. A
// block counts its usable size plus the word glibc keeps in front of it.
// Outside a count the replacement costs one test of a flag.
#ifndef SCRPANEL_BENCH_HEAPCOUNTER_H
#define SCRPANEL_BENCH_HEAPCOUNTER_H

#include <cstddef>

namespace scrpanel::bench {

// Starts a count from zero: blocks made before it are not counted when freed.
void startCountingHeap() noexcept;
void stopCountingHeap() noexcept;
// The most the counted blocks held at once during the last count.
std::size_t heapHighWater() noexcept;

} // namespace scrpanel::bench

#endif
