// SPDX-License-Identifier: MIT
// The reader on a generated panel file of about 10 MB, next to the floor of
// a plain std::getline read of the same file. Each reader iteration reads the
// file into a fresh sequence and deletes the elements it appended. A counting
// allocator gives the reader's peak use of operator new relative to the file
// size (the library's block pools map their slabs directly and are not
// counted); the growth of the resident set during a first read, which
// counts everything, is printed beside it.
#include "scrpanel/markup/Reader.h"
#include "support/CountedRuns.h"
#include "support/HeapCounter.h"
#include "support/PanelGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// --- The file ----------------------------------------------------------------

namespace {

constexpr std::size_t fileTarget = 10 * 1024 * 1024;

struct PanelFile {
  PanelFile() {
    char pattern[] = "/tmp/scrpanel-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
      std::perror("mkstemp");
      std::exit(1);
    }
    close(fd);
    path = pattern;
    facts = scrpanel::bench::writePanelFile(path, fileTarget);
  }
  ~PanelFile() { std::remove(path.c_str()); }
  std::string path;
  scrpanel::bench::PanelFileFacts facts;
};

const PanelFile& panelFile() {
  static PanelFile file;
  return file;
}

void deleteAll(ElementSequence& elements) {
  for (XElement* element : elements)
    delete element;
  elements.removeAll();
}

long maxResidentKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// --- Benchmarks --------------------------------------------------------------

// The heap the reader holds at its peak, relative to the file size.
void readerPeakMemory(benchmark::State& state) {
  const PanelFile& file = panelFile();
  VariableMap variables;
  for (auto _ : state) {
    ElementSequence elements;
    scrpanel::bench::startCountingHeap();
    parseSgmlFile(IString(file.path), &elements, &variables);
    scrpanel::bench::stopCountingHeap();
    double heapPeak = static_cast<double>(scrpanel::bench::heapHighWater());
    if (elements.numberOfElements() != file.facts.tags)
      state.SkipWithError("the reader and the generator disagree on the number of tags");
    double bytes = static_cast<double>(file.facts.bytes);
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["heap_peak_MB"] = heapPeak / 1e6;
    state.counters["heap_peak_per_file_byte"] = heapPeak / bytes;
    state.counters["heap_bytes_per_element"] =
        heapPeak / static_cast<double>(elements.numberOfElements());
    deleteAll(elements);
  }
}
BENCHMARK(readerPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void getlineFloor(benchmark::State& state) {
  const PanelFile& file = panelFile();
  std::size_t lines = 0;
  for (auto _ : state) {
    std::ifstream input(file.path);
    std::string line;
    while (std::getline(input, line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.facts.bytes));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(getlineFloor)->Unit(benchmark::kMillisecond);

void parseSgmlFileBench(benchmark::State& state) {
  const PanelFile& file = panelFile();
  VariableMap variables;
  std::size_t appended = 0;
  for (auto _ : state) {
    ElementSequence elements;
    parseSgmlFile(IString(file.path), &elements, &variables);
    appended += elements.numberOfElements();
    deleteAll(elements);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.facts.bytes));
  state.counters["elements"] =
      benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kIsRate);
}
BENCHMARK(parseSgmlFileBench)->Name("parseSgmlFile")->Unit(benchmark::kMillisecond);

// Prints the reader's share of the floor's throughput once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      double rate = scrpanel::bench::countedRate(run);
      if (rate <= 0)
        continue;
      std::string name = run.run_name.function_name;
      if (name == "getlineFloor")
        floor_ = rate;
      else if (name == "parseSgmlFile")
        reader_ = rate;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (floor_ > 0 && reader_ > 0)
      std::printf("reader throughput / getline floor: %.3f (1/%.1f; target at least 1/4)\n",
                  reader_ / floor_, floor_ / reader_);
  }

private:
  double floor_ = 0;
  double reader_ = 0;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  const PanelFile& file = panelFile();
  std::printf("panel file: %zu bytes, %zu lines, %zu panels, %zu tags\n", file.facts.bytes,
              file.facts.lines, file.facts.panels, file.facts.tags);

  // One read while the process is still small: the growth of its resident
  // set is then the reader's alone.
  {
    long before = maxResidentKilobytes();
    VariableMap variables;
    ElementSequence elements;
    parseSgmlFile(IString(file.path), &elements, &variables);
    long after = maxResidentKilobytes();
    std::printf("first read: %lu elements, resident set grew by %.1f MB = %.2f x the file\n",
                elements.numberOfElements(), static_cast<double>(after - before) / 1024.0,
                static_cast<double>(after - before) * 1024.0 /
                    static_cast<double>(file.facts.bytes));
    deleteAll(elements);
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
