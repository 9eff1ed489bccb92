// SPDX-License-Identifier: MIT
// The reader next to the parsers a user might pick instead, on generated
// panel files of 1, 10 and 100 MiB (one file per size, generated once):
//   getline  a plain std::getline read of the same file: the floor;
//   reader   parseSgmlFile, then deleting every element it appended;
//   libxml2  htmlReadFile building its tree of the same bytes, then xmlFreeDoc;
//   pugixml  xml_document::load_file of the same panels rendered as
//            well-formed XML (support/XmlRendering.h), then the document's end.
// Every iteration reads the file from the page cache and frees what it built;
// one untimed read before the timed ones brings the file back into the cache
// (a large parse before may have pushed it out) and warms the allocator.
//
// MB/s is always the panel file's size over the time, also for pugixml,
// whose XML file holds the same panels in a different number of bytes (its
// own rate is the counter xml_bytes_per_second): so the rates compare the
// time each parser needs for the same content. "elements" counts the
// reader's elements of that content (closing tags included) per second, for
// every row alike.
//
// reader_threads reads a different 4 MiB file (another seed) on each of 1
// and 15 threads at once; its "elements" rate is the sum over the threads.
//
// Before the benchmarks run, the reader reads the 100 MiB file five times in
// a row in a fresh process (this program started again: this one has read
// the panel files already, to render them as XML), and the first read, the
// process's first, is set against the later ones: deleting what a read
// built must leave the memory ready for the next read.
// Then each parser reads the 100 MiB file once more in
// a fresh process of its own, which reports its
// peak resident set (VmHWM, which a fresh exec starts at zero, unlike
// ru_maxrss, which keeps the parent's high-water mark) and, for the reader,
// the high-water mark of live bytes through operator new (which the block
// pools' slabs do not pass through).
#include "scrpanel/markup/Reader.h"
#include "support/CountedRuns.h"
#include "support/HeapCounter.h"
#include "support/PanelGenerator.h"
#include "support/XmlRendering.h"

#include <benchmark/benchmark.h>

#ifdef SCRPANEL_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif
#ifdef SCRPANEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::bench::PanelFileFacts;
using scrpanel::bench::XmlRenderingFacts;

constexpr std::size_t mebibyte = std::size_t(1) << 20;
constexpr int sizesInMebibytes[] = {1, 10, 100};
constexpr int memorySize = 100;
constexpr int threadFileMebibytes = 4;
constexpr int maxThreads = 15;

// --- The files ----------------------------------------------------------------

struct Workload {
  std::string panelPath;
  PanelFileFacts panel;
  std::string xmlPath; // empty until the XML is first needed
  XmlRenderingFacts xml;
};

// One temporary folder for all files, removed when the program ends.
class Workspace {
public:
  Workspace() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scrpanel-parsers-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder_ = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Workload& panels(int mebibytes) {
    Workload& load = loads_[mebibytes];
    if (load.panelPath.empty()) {
      load.panelPath = folder_ + "/panels-" + std::to_string(mebibytes) + "MiB.SCR";
      load.panel = scrpanel::bench::writePanelFile(load.panelPath, mebibytes * mebibyte);
    }
    return load;
  }
  Workload& panelsAsXml(int mebibytes) {
    Workload& load = panels(mebibytes);
    if (load.xmlPath.empty()) {
      load.xmlPath = folder_ + "/panels-" + std::to_string(mebibytes) + "MiB.xml";
      load.xml = scrpanel::bench::writePanelsAsXml(load.panelPath, load.xmlPath);
      load.xml.bytes = std::filesystem::file_size(load.xmlPath);
    }
    return load;
  }

  // A file of its own for each thread, generated from seed 2 + thread.
  const Workload& threadPanels(int thread) {
    std::lock_guard<std::mutex> hold(threadFilesLock_);
    Workload& load = threadLoads_[thread];
    if (load.panelPath.empty()) {
      load.panelPath = folder_ + "/thread-" + std::to_string(thread) + ".SCR";
      load.panel = scrpanel::bench::writePanelFile(load.panelPath, threadFileMebibytes * mebibyte,
                                                   2 + static_cast<std::uint64_t>(thread));
    }
    return load;
  }

private:
  std::string folder_;
  std::map<int, Workload> loads_;
  std::mutex threadFilesLock_;
  std::map<int, Workload> threadLoads_;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

// --- The parsers, one whole read each -----------------------------------------

// Returns the number of elements appended.
std::size_t readWithReader(const std::string& path) {
  VariableMap variables;
  ElementSequence elements;
  parseSgmlFile(IString(path), &elements, &variables);
  std::size_t count = elements.numberOfElements();
  for (XElement* element : elements)
    delete element;
  return count;
}

std::size_t readWithGetline(const std::string& path) {
  std::ifstream input(path);
  std::string line;
  std::size_t lines = 0;
  while (std::getline(input, line)) {
    benchmark::DoNotOptimize(line.data());
    ++lines;
  }
  return lines;
}

#ifdef SCRPANEL_HAVE_LIBXML2
constexpr int htmlOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

std::size_t countElements(xmlNode* node) {
  std::size_t count = 0;
  std::vector<xmlNode*> pending{node};
  while (!pending.empty()) {
    xmlNode* at = pending.back();
    pending.pop_back();
    for (; at; at = at->next) {
      if (at->type == XML_ELEMENT_NODE)
        ++count;
      if (at->children)
        pending.push_back(at->children);
    }
  }
  return count;
}

// Returns the number of element nodes in the tree when `count` is set.
std::size_t readWithLibxml2(const std::string& path, bool count) {
  htmlDocPtr document = htmlReadFile(path.c_str(), nullptr, htmlOptions);
  if (!document)
    return 0;
  std::size_t elements = count ? countElements(xmlDocGetRootElement(document)) : 1;
  xmlFreeDoc(document);
  return elements;
}
#endif

#ifdef SCRPANEL_HAVE_PUGIXML
std::size_t countElements(pugi::xml_node node) {
  std::size_t count = 0;
  for (pugi::xml_node child : node.children()) // the rendering nests two levels deep
    if (child.type() == pugi::node_element)
      count += 1 + countElements(child);
  return count;
}

std::size_t readWithPugixml(const std::string& path, bool count) {
  pugi::xml_document document;
  pugi::xml_parse_result result = document.load_file(path.c_str());
  if (!result)
    return 0;
  return count ? countElements(document) : 1;
}
#endif

// --- Benchmarks ---------------------------------------------------------------

void reportRates(benchmark::State& state, const Workload& load) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * load.panel.bytes));
  state.counters["elements"] = benchmark::Counter(
      static_cast<double>(state.iterations() * load.panel.tags), benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(load.panel.bytes) / 1e6;
}

void getlineFloor(benchmark::State& state) {
  const Workload& load = workspace().panels(static_cast<int>(state.range(0)));
  readWithGetline(load.panelPath);
  for (auto _ : state)
    benchmark::DoNotOptimize(readWithGetline(load.panelPath));
  reportRates(state, load);
}

void reader(benchmark::State& state) {
  const Workload& load = workspace().panels(static_cast<int>(state.range(0)));
  std::size_t appended = readWithReader(load.panelPath);
  for (auto _ : state)
    appended = readWithReader(load.panelPath);
  if (appended != load.panel.tags)
    state.SkipWithError("the reader and the generator disagree on the number of elements");
  reportRates(state, load);
}

// Every thread reads its own file; the rows compare elements per second.
void readerThreads(benchmark::State& state) {
  const Workload& load = workspace().threadPanels(state.thread_index());
  std::size_t appended = readWithReader(load.panelPath);
  for (auto _ : state)
    appended = readWithReader(load.panelPath);
  if (appended != load.panel.tags)
    state.SkipWithError("the reader and the generator disagree on the number of elements");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * load.panel.bytes));
  state.counters["elements"] = benchmark::Counter(
      static_cast<double>(state.iterations() * load.panel.tags), benchmark::Counter::kIsRate);
}

#ifdef SCRPANEL_HAVE_LIBXML2
void libxml2HtmlTree(benchmark::State& state) {
  const Workload& load = workspace().panels(static_cast<int>(state.range(0)));
  readWithLibxml2(load.panelPath, false);
  for (auto _ : state)
    if (!readWithLibxml2(load.panelPath, false))
      state.SkipWithError("htmlReadFile built no document");
  reportRates(state, load);
  state.counters["tree_elements"] = static_cast<double>(readWithLibxml2(load.panelPath, true));
}
#endif

#ifdef SCRPANEL_HAVE_PUGIXML
void pugixmlDom(benchmark::State& state) {
  const Workload& load = workspace().panelsAsXml(static_cast<int>(state.range(0)));
  readWithPugixml(load.xmlPath, false);
  for (auto _ : state)
    if (!readWithPugixml(load.xmlPath, false))
      state.SkipWithError("pugixml refused the rendered XML");
  reportRates(state, load);
  state.counters["xml_MB"] = static_cast<double>(load.xml.bytes) / 1e6;
  state.counters["xml_bytes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * load.xml.bytes), benchmark::Counter::kIsRate);
  state.counters["tree_elements"] = static_cast<double>(readWithPugixml(load.xmlPath, true));
}
#endif

// Size by size, the four parsers one after the other, so that a change in
// the machine's load between two rows being compared stays small.
void registerAll() {
  for (int size : sizesInMebibytes) {
    std::vector<benchmark::internal::Benchmark*> rows{
        benchmark::RegisterBenchmark("getline", getlineFloor),
        benchmark::RegisterBenchmark("reader", reader),
#ifdef SCRPANEL_HAVE_LIBXML2
        benchmark::RegisterBenchmark("libxml2_html_tree", libxml2HtmlTree),
#endif
#ifdef SCRPANEL_HAVE_PUGIXML
        benchmark::RegisterBenchmark("pugixml_dom", pugixmlDom),
#endif
    };
    for (benchmark::internal::Benchmark* row : rows)
      row->Arg(size)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  }
  for (int threads : {1, maxThreads}) {
    for (int thread = 0; thread < threads; ++thread)
      workspace().threadPanels(thread); // generated before the clock runs
    benchmark::RegisterBenchmark("reader_threads", readerThreads)
        ->Threads(threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
}

// --- This program started again, for a measurement of its own --------------

const char* const peakMemoryFlag = "--peak-memory-child";
const char* const repeatedReadsFlag = "--repeated-reads-child";

// What this program prints when started again with `arguments`; empty when
// it could not be started or failed.
std::string outputOfFreshProcess(const std::vector<std::string>& arguments) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv{const_cast<char*>(self.c_str())};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0)
    return {};
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  return answer;
}

// --- Repeated reads in one process -------------------------------------------

constexpr int repeatedReads = 5;

// The child's side: the reader's reads of the file, in milliseconds, the
// process's first read first.
int repeatedReadsInChild(const std::string& path) {
  readWithGetline(path); // the file in the page cache, the reader not yet run
  for (int i = 0; i < repeatedReads; ++i) {
    auto start = std::chrono::steady_clock::now();
    readWithReader(path);
    std::printf("%.3f ",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
  }
  std::printf("\n");
  return 0;
}

void reportRepeatedReads() {
  const Workload& load = workspace().panels(memorySize);
  std::istringstream answer(outputOfFreshProcess({repeatedReadsFlag, load.panelPath}));
  std::vector<double> ms;
  for (double read; ms.size() < repeatedReads && answer >> read;)
    ms.push_back(read);
  if (ms.size() != repeatedReads) {
    std::printf("Repeated reads of the %d MiB file could not be measured\n\n", memorySize);
    return;
  }
  std::vector<double> later(ms.begin() + 1, ms.end());
  std::sort(later.begin(), later.end());
  double median = (later[later.size() / 2 - 1] + later[later.size() / 2]) / 2;
  std::printf("Repeated reads of the %d MiB file in a fresh process (read and delete):\n  ",
              memorySize);
  for (double read : ms)
    std::printf(" %.0f ms", read);
  std::printf("\n  target: later reads (median) not slower than the first: %s (%.2f x the "
              "first)\n\n",
              median <= ms[0] ? "met" : "MISSED", median / ms[0]);
}

// --- Peak memory, in a fresh process per parser ------------------------------

struct Peak {
  bool measured = false;
  double baselineBytes = 0; // peak resident set before reading
  double peakBytes = 0;     // peak resident set after reading and freeing
  double heapHighWater = 0; // through operator new; reader only
  double elements = 0;
};

double peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
  return 0;
}

// The child's side: reads the file once with the named parser and prints
// "baseline peak heap elements".
int measureInChild(const std::string& parser, const std::string& path) {
  double baseline = peakResidentBytes();
  std::size_t elements = 0;
  if (parser == "reader") {
    scrpanel::bench::startCountingHeap();
    elements = readWithReader(path);
    scrpanel::bench::stopCountingHeap();
  }
#ifdef SCRPANEL_HAVE_LIBXML2
  else if (parser == "libxml2") {
    elements = readWithLibxml2(path, true);
  }
#endif
#ifdef SCRPANEL_HAVE_PUGIXML
  else if (parser == "pugixml") {
    elements = readWithPugixml(path, true);
  }
#endif
  std::printf("%.0f %.0f %zu %zu\n", baseline, peakResidentBytes(),
              scrpanel::bench::heapHighWater(), elements);
  return 0;
}

Peak measureInFreshProcess(const char* parser, const std::string& path) {
  Peak peak;
  std::string answer = outputOfFreshProcess({peakMemoryFlag, parser, path});
  if (std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &peak.baselineBytes, &peak.peakBytes,
                  &peak.heapHighWater, &peak.elements) == 4)
    peak.measured = true;
  return peak;
}

void reportPeakMemory() {
  const Workload& load = workspace().panels(memorySize);
  const double fileBytes = static_cast<double>(load.panel.bytes);
  const double elements = static_cast<double>(load.panel.tags);
  std::printf("\nPeak memory on the %d MiB file (%.1f MB, %zu elements), each parser alone in a\n"
              "fresh process; rss = peak resident set (VmHWM), growth = rss minus the\n"
              "process's peak before reading:\n",
              memorySize, fileBytes / 1e6, load.panel.tags);
  struct Row {
    const char* parser;
    const std::string* path;
  };
  std::vector<Row> rows{{"reader", &load.panelPath}};
#ifdef SCRPANEL_HAVE_LIBXML2
  rows.push_back({"libxml2", &load.panelPath});
#endif
#ifdef SCRPANEL_HAVE_PUGIXML
  rows.push_back({"pugixml", &workspace().panelsAsXml(memorySize).xmlPath});
#endif
  for (const Row& row : rows) {
    Peak peak = measureInFreshProcess(row.parser, *row.path);
    if (!peak.measured) {
      std::printf("  %-8s could not be measured\n", row.parser);
      continue;
    }
    const double growth = peak.peakBytes - peak.baselineBytes;
    std::printf("  %-8s rss %7.1f MB = %5.2f x file; growth %7.1f MB = %5.2f x file, "
                "%6.1f bytes per element\n",
                row.parser, peak.peakBytes / 1e6, peak.peakBytes / fileBytes, growth / 1e6,
                growth / fileBytes, growth / elements);
    if (std::strcmp(row.parser, "reader") == 0) {
      // The library's block pools map their slabs directly: only the larger
      // blocks (the sequence, the line buffer) pass through operator new.
      std::printf("           of it through operator new (the block pools' slabs not counted) "
                  "%7.1f MB = %5.2f x "
                  "file, %6.1f bytes per element\n",
                  peak.heapHighWater / 1e6, peak.heapHighWater / fileBytes,
                  peak.heapHighWater / elements);
      std::printf("  target: reader rss at most 5 x the file size: %s (%.2f x)\n",
                  peak.peakBytes <= 5 * fileBytes ? "met" : "MISSED", peak.peakBytes / fileBytes);
    }
  }
  std::printf("\n");
}

// --- The closing note: every ratio next to its target -------------------------

class TargetReporter : public benchmark::ConsoleReporter {
public:
  // With --benchmark_repetitions the median of the repetitions counts.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double rate = scrpanel::bench::countedRate(run);
      if (rate <= 0)
        continue;
      const bool median = scrpanel::bench::isMedian(run);
      const std::string name = run.run_name.function_name;
      if (name == "reader_threads") {
        noteThreads(run, median);
        continue;
      }
      const int size = std::atoi(run.run_name.args.c_str());
      if (!median && medians_[name].count(size))
        continue;
      if (median)
        medians_[name].insert(size);
      rates_[name][size] = rate;
      seconds_[name][size] = run.GetAdjustedRealTime() / 1e3; // the unit is milliseconds
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTargets (MB/s = 10^6 bytes of the panel file per second, the same content for "
                "every parser):\n");
    for (int size : sizesInMebibytes) {
      double reader = rate("reader", size);
      if (reader <= 0)
        continue;
      std::printf("  %3d MiB: reader %7.1f MB/s\n", size, reader / 1e6);
      judge("getline", size, reader, 1.0 / 4, "at least 1/4 of the getline floor");
      judge("libxml2_html_tree", size, reader, 8, "at least 8 x libxml2's HTML tree");
      judge("pugixml_dom", size, reader, 0.5, "at least 1/2 of pugixml");
    }
    double small = seconds("reader", 10), large = seconds("reader", 100);
    if (small > 0 && large > 0)
      std::printf("  growth: reader time 100 MiB / 10 MiB = %.2f (target under 11): %s\n",
                  large / small, large / small < 11 ? "met" : "MISSED");
    auto one = threadRates_.find(1), many = threadRates_.find(maxThreads);
    if (one != threadRates_.end() && many != threadRates_.end())
      std::printf("  threads: %d threads %.2f M elements/s, 1 thread %.2f M/s = %.2f x (target at "
                  "least 8 x): %s\n",
                  maxThreads, many->second / 1e6, one->second / 1e6, many->second / one->second,
                  many->second >= 8 * one->second ? "met" : "MISSED");
  }

private:
  void noteThreads(const Run& run, bool median) {
    if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
      return;
    auto elements = run.counters.find("elements");
    if (elements == run.counters.end())
      return;
    int threads = static_cast<int>(run.threads);
    if (!median && threadMedians_.count(threads))
      return;
    if (median)
      threadMedians_.insert(threads);
    threadRates_[threads] = elements->second.value;
  }

  double rate(const std::string& name, int size) const { return lookup(rates_, name, size); }
  double seconds(const std::string& name, int size) const { return lookup(seconds_, name, size); }
  static double lookup(const std::map<std::string, std::map<int, double>>& table,
                       const std::string& name, int size) {
    auto row = table.find(name);
    if (row == table.end())
      return 0;
    auto cell = row->second.find(size);
    return cell == row->second.end() ? 0 : cell->second;
  }
  void judge(const char* other, int size, double reader, double wanted, const char* target) const {
    double theirs = rate(other, size);
    if (theirs <= 0)
      return;
    double ratio = reader / theirs;
    std::printf("           %-18s %7.1f MB/s  reader/them %6.3f  target %s: %s\n", other,
                theirs / 1e6, ratio, target, ratio >= wanted ? "met" : "MISSED");
  }

  std::map<std::string, std::map<int, double>> rates_;
  std::map<std::string, std::map<int, double>> seconds_;
  std::map<std::string, std::set<int>> medians_;
  std::map<int, double> threadRates_;
  std::set<int> threadMedians_;
};

// The reader's pools keep the pages of what a read freed for the next one.
// The C library's heap would instead map every large block afresh and hand
// freed memory back at once, so that pugixml and libxml2 pay a page fault
// per page on every timed read (at 100 MiB pugixml runs 3-4 times slower
// for it). For the timed rows the heap keeps its memory too: each parser is
// then timed on memory it has already touched, as the reader is.
void keepFreedHeapMemory() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_TOP_PAD, 64 << 20);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], peakMemoryFlag) == 0)
    return measureInChild(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], repeatedReadsFlag) == 0)
    return repeatedReadsInChild(argv[2]);
#ifdef SCRPANEL_HAVE_LIBXML2
  xmlInitParser();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  for (int size : sizesInMebibytes) {
    const Workload& load = workspace().panels(size);
    std::printf("panel file %3d MiB: %zu bytes, %zu lines, %zu panels, %zu elements\n", size,
                load.panel.bytes, load.panel.lines, load.panel.panels, load.panel.tags);
  }
#ifdef SCRPANEL_HAVE_PUGIXML
  for (int size : sizesInMebibytes) {
    const Workload& load = workspace().panelsAsXml(size);
    std::printf("  as XML %3d MiB: %zu bytes (%.3f x the panel file), %zu self-closed tags\n", size,
                load.xml.bytes,
                static_cast<double>(load.xml.bytes) / static_cast<double>(load.panel.bytes),
                load.xml.selfClosed);
  }
#endif
  reportRepeatedReads();
  reportPeakMemory();
  keepFreedHeapMemory();
  registerAll();
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
#ifdef SCRPANEL_HAVE_LIBXML2
  xmlCleanupParser();
#endif
  return 0;
}
