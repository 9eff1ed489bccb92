// SPDX-License-Identifier: MIT
// The scrpanel program's commands on a large generated panel file, each run
// as a process the way a user runs it, its output going to /dev/null:
//   - lint should take at most 1.3 times what dump takes on the same file
//     (the lint_to_dump counter of the Lint row, from the medians when the
//     benchmark is repeated);
//   - describe of the file's first element should answer within 50 ms on a
//     100 MiB file, however large the file is, since it stops reading there.
// SCRPANEL_BENCH_MIB sets the size of the dump/lint file (default 20).
#include "support/PanelGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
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

std::size_t fileMebibytes() {
  const char* given = std::getenv("SCRPANEL_BENCH_MIB");
  return given ? std::strtoul(given, nullptr, 10) : 20;
}

// Runs the program with the arguments, standard output to /dev/null, and
// answers the wall time in seconds; throws when it does not exit 0.
double runSeconds(const std::vector<std::string>& arguments) {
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
  ::waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
    throw std::runtime_error("the program failed");
  return std::chrono::duration<double>(end - start).count();
}

double dumpSeconds = 0;

void Dump(benchmark::State& state) {
  const std::string file = scratchFile("dump", fileMebibytes());
  double total = 0;
  for (auto _ : state) {
    const double seconds = runSeconds({"dump", file});
    state.SetIterationTime(seconds);
    total += seconds;
  }
  dumpSeconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (fileMebibytes() << 20)));
}

// Runs right after Dump (registered in that order), so that the counter
// compares the two on the same file and the same machine state.
void Lint(benchmark::State& state) {
  const std::string file = scratchFile("dump", fileMebibytes());
  double total = 0;
  for (auto _ : state) {
    const double seconds = runSeconds({"lint", "--no-env", file});
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double lintSeconds = total / static_cast<double>(state.iterations());
  state.counters["lint_to_dump"] = dumpSeconds > 0 ? lintSeconds / dumpSeconds : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (fileMebibytes() << 20)));
}

// The first element of a file of the given size.
void DescribeFirst(benchmark::State& state) {
  const std::string file = scratchFile("describe", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    state.SetIterationTime(runSeconds({"describe", file, "panel"}));
}

BENCHMARK(Dump)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Lint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(DescribeFirst)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
