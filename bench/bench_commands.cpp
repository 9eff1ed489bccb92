// SPDX-License-Identifier: MIT
// The scrpanel program's commands on a large generated panel file, each run
// as a process the way a user runs it, its output going to /dev/null:
//   - lint should take at most 1.3 times what dump takes on the same file
//     (the lint_to_dump counter of the Lint row: the median processor time
//     of its runs against that of the dump runs paired with them);
//   - describe of the file's first element should answer within 50 ms on a
//     100 MiB file, however large the file is, since it stops reading there.
//   - preview of a form of thousands of fields on a screen of 50 lines, which
//     lays it out twice (once for the screen's rows), should grow with the
//     number of fields, not with its square: 30,000 fields within 0.5 s;
//   - run --batch of that form, which names its fields before and after,
//     likewise;
//   - run --batch of a checklist of 60,000 items given half of them with
//     --vars, within 0.2 s.
// SCRPANEL_BENCH_MIB sets the size of the dump/lint file (default 20).
#include "support/PanelGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const program = SCRPANEL_PROGRAM;

std::string scratchFile(const std::string& name, std::size_t mebibytes) {
  const char* folder = std::getenv("TMPDIR");
  const std::string path = std::string(folder ? folder : "/tmp") + "/scrpanel-bench-" + name + "-" +
                           std::to_string(mebibytes) + ".SCR";
  if (::access(path.c_str(), R_OK) != 0)
    scrpanel::bench::writePanelFile(path, mebibytes << 20);
  return path;
}

// A panel a script makes from data: `fields` labelled entries, or with
// `items` a checklist of that many items, every other one selected.
std::string generatedPanel(const std::string& name, long fields, long items) {
  const char* folder = std::getenv("TMPDIR");
  const std::string path = std::string(folder ? folder : "/tmp") + "/scrpanel-bench-" + name + "-" +
                           std::to_string(fields + items) + ".SCR";
  std::ofstream output(path, std::ios::trunc);
  output << "<panel title=\"Generated\">\n";
  for (long i = 0; i < fields; ++i)
    output << "<text>Field " << i << ":</text>\n<entry name=f" << i << " col=20 width=30>value "
           << i << "</entry>\n";
  if (items > 0) {
    output << "<list name=files multiple>\n";
    for (long i = 0; i < items; ++i)
      output << "<item value=v" << i << (i % 2 ? "" : " selected") << ">file-" << i
             << ".txt</item>\n";
    output << "</list>\n";
  }
  output << "<button action=ok>OK</button>\n</panel>\n";
  if (!output.flush())
    throw std::runtime_error("cannot write " + path);
  return path;
}

// A --vars file that chooses the odd items of generatedPanel's checklist.
std::string oddItemsChosen(long items) {
  const char* folder = std::getenv("TMPDIR");
  const std::string path = std::string(folder ? folder : "/tmp") + "/scrpanel-bench-odd-" +
                           std::to_string(items) + ".vars";
  std::ofstream output(path, std::ios::trunc);
  output << "files='";
  for (long i = 1; i < items; i += 2)
    output << (i > 1 ? "\n" : "") << 'v' << i;
  output << "'\n";
  if (!output.flush())
    throw std::runtime_error("cannot write " + path);
  return path;
}

std::size_t fileMebibytes() {
  const char* given = std::getenv("SCRPANEL_BENCH_MIB");
  return given ? std::strtoul(given, nullptr, 10) : 20;
}

// The time one run of the program took: on the clock, and on the processor
// (its user and system time), which waiting for a processor held by others
// does not count.
struct RunTime {
  double wall;
  double processor;
};

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs the program with the arguments, standard output to /dev/null;
// throws when it exits with more than 1 (lint's findings give 1).
RunTime run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
    throw std::runtime_error("the program failed");
  return {std::chrono::duration<double>(end - start).count(),
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double runSeconds(const std::vector<std::string>& arguments) {
  return run(arguments).wall;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void Dump(benchmark::State& state) {
  const std::string file = scratchFile("dump", fileMebibytes());
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"dump", file}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (fileMebibytes() << 20)));
}

// Each lint run is paired with a dump run right before it, and the counter
// compares the medians of their processor times: the machine's speed drifts
// (and on some machines jumps between two levels) from one second to the
// next, which two rows run one after the other, or the clock of a loaded
// machine, would take for a difference between the commands. The clock's
// ratio is given beside it.
void Lint(benchmark::State& state) {
  const std::string file = scratchFile("dump", fileMebibytes());
  std::vector<double> dumpWall, dumpProcessor, lintWall, lintProcessor;
  for (auto _ : state) {
    const RunTime dump = run({"dump", file});
    const RunTime lint = run({"lint", "--no-env", file});
    dumpWall.push_back(dump.wall);
    dumpProcessor.push_back(dump.processor);
    lintWall.push_back(lint.wall);
    lintProcessor.push_back(lint.processor);
    state.SetIterationTime(lint.wall);
  }
  auto ratio = [](const std::vector<double>& lint, const std::vector<double>& dump) {
    const double below = median(dump);
    return below > 0 ? median(lint) / below : 0;
  };
  state.counters["lint_to_dump"] = ratio(lintProcessor, dumpProcessor);
  state.counters["lint_to_dump_wall"] = ratio(lintWall, dumpWall);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (fileMebibytes() << 20)));
}

// The first element of a file of the given size.
void DescribeFirst(benchmark::State& state) {
  const std::string file = scratchFile("describe", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"describe", file, "panel"}));
}

// Start-up to the first screen and the end, as preview shows a form.
void PreviewForm(benchmark::State& state) {
  const std::string file = generatedPanel("form", state.range(0), 0);
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"preview", "--height", "50", file}));
}

// The values of a form, as a script takes them without a terminal.
void BatchForm(benchmark::State& state) {
  const std::string file = generatedPanel("form", state.range(0), 0);
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"run", "--batch", file}));
}

// A checklist given the values a script saved from an earlier run.
void BatchChecklist(benchmark::State& state) {
  const std::string file = generatedPanel("checklist", 0, state.range(0));
  const std::string chosen = oddItemsChosen(state.range(0));
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"run", "--batch", "--vars", chosen, file}));
}

BENCHMARK(Dump)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Lint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(8);
BENCHMARK(DescribeFirst)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewForm)->Arg(2000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BatchForm)->Arg(2000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BatchChecklist)->Arg(10000)->Arg(60000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
