// SPDX-License-Identifier: MIT
// VariableMap (and AttributeMap, which shares IGMap) filled in any order:
// n adds should cost O(n log n) in all. The target: 100,000 shuffled adds in
// under 100 ms (BM_ShuffledAdds/100000), with the time per add growing
// slowly from /10000 to /1000000. heap_bytes_per_entry is the high-water of
// the heap during the adds, per variable: a map's memory per entry, growth
// and merging included.
#include "scrpanel/model/XVariable.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Names like those of a --vars file: words and numbers, 6 to 12 bytes.
std::vector<IString> makeNames(std::size_t count, bool shuffled) {
  std::vector<IString> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string digits = std::to_string(i);
    names.emplace_back("field_" + std::string(7 - std::min<std::size_t>(7, digits.size()), '0') +
                       digits);
  }
  if (shuffled)
    std::shuffle(names.begin(), names.end(), std::mt19937(12345));
  return names;
}

void fill(VariableMap& map, const std::vector<IString>& names) {
  static const IString value("a value");
  for (const IString& name : names)
    map.add(XVariable(name, value));
}

void runAdds(benchmark::State& state, bool shuffled) {
  const std::vector<IString> names = makeNames(static_cast<std::size_t>(state.range(0)), shuffled);
  for (auto _ : state) {
    VariableMap map;
    fill(map, names);
    benchmark::DoNotOptimize(map.numberOfElements());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));

  scrpanel::bench::startCountingHeap();
  {
    VariableMap map;
    fill(map, names);
    scrpanel::bench::stopCountingHeap();
  }
  state.counters["heap_bytes_per_entry"] =
      static_cast<double>(scrpanel::bench::heapHighWater()) / static_cast<double>(names.size());
}

void BM_ShuffledAdds(benchmark::State& state) {
  runAdds(state, true);
}
BENCHMARK(BM_ShuffledAdds)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AscendingAdds(benchmark::State& state) {
  runAdds(state, false);
}
BENCHMARK(BM_AscendingAdds)->Arg(100000)->Unit(benchmark::kMillisecond);

// Looking every name up once in a map built in shuffled order.
void BM_FindAfterShuffledAdds(benchmark::State& state) {
  const std::vector<IString> names = makeNames(static_cast<std::size_t>(state.range(0)), true);
  VariableMap map;
  fill(map, names);
  for (auto _ : state)
    for (const IString& name : names)
      benchmark::DoNotOptimize(map.find(name));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAfterShuffledAdds)->Arg(100000)->Unit(benchmark::kMillisecond);

// Walking a map built in shuffled order, in ascending key order.
void BM_WalkAfterShuffledAdds(benchmark::State& state) {
  const std::vector<IString> names = makeNames(static_cast<std::size_t>(state.range(0)), true);
  VariableMap map;
  fill(map, names);
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const XVariable& variable : map)
      bytes += variable.name().length();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkAfterShuffledAdds)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
