// SPDX-License-Identifier: MIT
// Which benchmark runs a target is judged on: a plain run, or, with
// --benchmark_repetitions, the median of the repetitions.
#ifndef SCRPANEL_BENCH_COUNTEDRUNS_H
#define SCRPANEL_BENCH_COUNTEDRUNS_H

#include <benchmark/benchmark.h>

namespace scrpanel::bench {

using Run = benchmark::BenchmarkReporter::Run;

inline bool isMedian(const Run& run) {
  return run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
}

// The run's bytes per second when it counts toward a target, else 0.
inline double countedRate(const Run& run) {
  if (run.error_occurred || (run.run_type != Run::RT_Iteration && !isMedian(run)))
    return 0;
  auto rate = run.counters.find("bytes_per_second");
  return rate == run.counters.end() ? 0 : rate->second.value;
}

} // namespace scrpanel::bench

#endif
