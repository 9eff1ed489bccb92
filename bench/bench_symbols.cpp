// SPDX-License-Identifier: MIT
// processSymbols on large texts: the time should grow with the size of the
// result, not with its square. Compare the per-reference times of the
// /10000 and /100000 rows of each benchmark.
#include "scrpanel/markup/Symbols.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int variableCount = 1000;

std::string name(int number) {
  return "v" + std::to_string(number);
}

// 1000 variables: most with plain values, every tenth holding a reference
// to another, so that part of the replacements is scanned again.
VariableMap makeVariables() {
  VariableMap map;
  for (int i = 0; i < variableCount; ++i) {
    std::string value = i % 10 == 0 ? "[%" + name(i + 1) + "%]" : "value-" + std::to_string(i);
    map.add(XVariable(IString(name(i)), IString(value)));
  }
  return map;
}

// About ten bytes per reference: 100,000 references make a 1 MB text. One
// reference in fifty names no variable, so the environment is searched too.
std::string makeText(int references) {
  std::string text;
  text.reserve(references * 10);
  for (int i = 0; i < references; ++i) {
    std::string reference = i % 50 == 49 ? "%nv%" : "%" + name(i % variableCount) + "%";
    text += reference;
    text.append(10 - reference.size() % 10, i % 7 == 0 ? '&' : ' ');
  }
  return text;
}

void BM_References(benchmark::State& state) {
  const int references = static_cast<int>(state.range(0));
  VariableMap variables = makeVariables();
  const IString text(makeText(references));
  std::size_t resultLength = 0;
  for (auto _ : state) {
    IString resolved = text;
    processSymbols(&resolved, &variables);
    resultLength = resolved.length();
    benchmark::DoNotOptimize(resolved.data());
  }
  state.SetItemsProcessed(state.iterations() * references);
  state.SetBytesProcessed(state.iterations() * text.length());
  state.counters["text_bytes"] = static_cast<double>(text.length());
  state.counters["result_bytes"] = static_cast<double>(resultLength);
}
BENCHMARK(BM_References)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A chain of distinct names, each value naming the next: every reference is
// found inside the expansion of all the ones before it. Ten times the depth
// should cost less than twelve times the time (from /100000 to /1000000):
// telling whether a name is being expanded must not slow down with depth.
void BM_NestedChain(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  auto chainName = [](int level) {
    std::string digits = std::to_string(level);
    return "c" + std::string(7 - digits.size(), '0') + digits;
  };
  VariableMap variables;
  for (int level = 0; level < depth; ++level)
    variables.add(XVariable(IString(chainName(level)), IString("%" + chainName(level + 1) + "%")));
  variables.add(XVariable(IString(chainName(depth)), IString("end")));
  const IString text("<%" + chainName(0) + "%>");
  for (auto _ : state) {
    IString resolved = text;
    processSymbols(&resolved, &variables);
    benchmark::DoNotOptimize(resolved.data());
  }
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_NestedChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Names whose values name the next one twice: the call ends at the bound on
// nested replacements (16 MiB for a short text).
void BM_DoublingChainToTheBound(benchmark::State& state) {
  VariableMap variables;
  for (int level = 0; level < 60; ++level) {
    std::string next = "%d" + std::to_string(level + 1) + "%";
    variables.add(XVariable(IString("d" + std::to_string(level)), IString(next + next)));
  }
  variables.add(XVariable(IString("d60"), IString("x")));
  std::size_t resultLength = 0;
  for (auto _ : state) {
    IString resolved("%d0%");
    processSymbols(&resolved, &variables);
    resultLength = resolved.length();
    benchmark::DoNotOptimize(resolved.data());
  }
  state.counters["result_bytes"] = static_cast<double>(resultLength);
}
BENCHMARK(BM_DoublingChainToTheBound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
