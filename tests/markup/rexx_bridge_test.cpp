// SPDX-License-Identifier: MIT
// callRexx against the real interpreter, on the procedures in tests/data/rexx.
#include "scrpanel/markup/RexxBridge.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ThreadSanitizer takes over sigaction and changes the masks it reports.
#if defined(__SANITIZE_THREAD__)
#define SCRPANEL_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCRPANEL_TEST_UNDER_TSAN 1
#endif
#endif

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define SCRPANEL_TEST_HAVE_VALGRIND_H 1
#endif
#endif

using scrpanel::callRexxRestricted;
using scrpanel::haltRexx;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string procedure(const std::string& name) {
  return std::string(SCRPANEL_TEST_DATA) + "/rexx/" + name;
}

// The value of a variable, or nothing when the map lacks it.
std::optional<std::string> valueOf(VariableMap& map, const std::string& name) {
  const XVariable* variable = map.find(IString(name));
  if (!variable)
    return std::nullopt;
  return variable->value().toStdString();
}

struct Case {
  const char* label;
  std::string procedure;
  std::string specification;
  Pairs before;
  long returned;
  std::string result;
  Pairs after;                      // variables the map must hold afterwards
  std::vector<std::string> missing; // and those it must not
};

const Case cases[] = {
    // What the procedure receives (echo.rexx returns its argument).
    {"empty specification", "echo.rexx", "", {}, 0, "", {}, {}},
    {"literal words, each after one blank", "echo.rexx", "  a   b ", {}, 0, " a b", {}, {}},
    {"references with and without variables",
     "echo.rexx",
     "%a% b %c%",
     {{"a", "1"}},
     0,
     " 1 b %c%",
     {{"a", "1"}, {"c", "%c%"}},
     {}},
    {"forms of reference",
     "echo.rexx",
     "%a a% %a%b% %%",
     {{"a", "1"}, {"a%b", "2"}, {"", "3"}},
     0,
     " 1 a% 2 3",
     {},
     {"a%", "%a"}},
    {"unknown references are passed as written",
     "echo.rexx",
     "%a %%b%% %%",
     {},
     0,
     " %a %%b%% %%",
     {{"a", "%a"}, {"b", "%%b%%"}, {"", "%%"}},
     {}},
    {"value with blanks shifts the words received, not the pairing",
     "echo.rexx",
     "%a% %b%",
     {{"a", "one two"}},
     0,
     " one two %b%",
     {{"a", "one two"}, {"b", "two"}},
     {}},
    {"value kept unchanged, blanks included",
     "echo.rexx",
     "%a%",
     {{"a", "  x  y  "}},
     0,
     "   x  y  ",
     {},
     {}},

    // How the result is paired with the references.
    {"result words by specification position",
     "three_words.rexx",
     "%a% b %c%",
     {{"a", "1"}},
     0,
     "x y z",
     {{"a", "1"}, {"c", "z"}},
     {"b"}},
    {"result with fewer words than the argument specification",
     "one_word.rexx",
     "%a% %b% lit %c%",
     {},
     0,
     "only",
     {{"a", "only"}, {"b", ""}, {"c", ""}},
     {"lit"}},
    {"a name given twice keeps its first value",
     "three_words.rexx",
     "%a% %a%",
     {},
     0,
     "x y z",
     {{"a", "x"}},
     {}},
    {"no result",
     "no_result.rexx",
     "%a% %b%",
     {{"b", "kept"}},
     0,
     "",
     {{"a", ""}, {"b", "kept"}},
     {}},

    // Failed calls: the interpreter's value passes through, the result is
    // empty and the references the map lacked are added empty.
    {"missing procedure file",
     "no_such_procedure.rexx",
     "%a% %b%",
     {{"b", "kept"}},
     -3,
     "",
     {{"a", ""}, {"b", "kept"}},
     {}},
    // Not three_words.rexx, the name up to the NUL.
    {"a name holding a NUL byte",
     std::string("three_words.rexx\0.rexx", 22),
     "%a%",
     {},
     -3,
     "",
     {{"a", ""}},
     {}},
    {"syntax error", "unmatched_parenthesis.rexx", "%a%", {}, -36, "", {{"a", ""}}, {}},
    {"run-time error", "bad_arithmetic.rexx", "x %a%", {}, -41, "", {{"a", ""}}, {"x"}},
};

TEST(CallRexx, Cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    VariableMap map;
    for (const auto& [name, value] : row.before)
      map.add(XVariable(IString(name), IString(value)));
    IString result("stale");
    EXPECT_EQ(
        callRexx(IString(procedure(row.procedure)), IString(row.specification), &result, &map),
        row.returned);
    EXPECT_EQ(result.toStdString(), row.result);
    for (const auto& [name, value] : row.after)
      EXPECT_EQ(valueOf(map, name), std::optional<std::string>(value)) << "variable " << name;
    for (const auto& name : row.missing)
      EXPECT_EQ(valueOf(map, name), std::nullopt) << "variable " << name;
  }
}

// One argument, present and empty, also for an empty specification.
TEST(CallRexx, EmptySpecificationGivesOneEmptyArgument) {
  VariableMap map;
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("arguments.rexx")), IString(), &result, &map), 0);
  EXPECT_EQ(result, "1 1 0");
  EXPECT_TRUE(map.isEmpty());
}

// Variables already in the map are not touched: value, previous value and
// the host's flag stay.
TEST(CallRexx, ExistingVariablesKeepTheirState) {
  VariableMap map;
  XVariable a("a", "first");
  a.setValue("second");
  a.setHasChanged(7);
  map.add(a);
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString("%a%"), &result, &map), 0);
  ASSERT_TRUE(map.find("a"));
  XVariable& kept = *map.find("a");
  EXPECT_EQ(kept.hasChanged(), 7);
  EXPECT_EQ(kept.value(), "second");
  EXPECT_EQ(kept.undo().value(), "first");
}

// New variables are built like any other: previous value equal, flag 0.
TEST(CallRexx, NewVariablesStartClean) {
  VariableMap map;
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString("%a%"), &result, &map), 0);
  ASSERT_TRUE(map.find("a"));
  XVariable& added = *map.find("a");
  EXPECT_EQ(added.hasChanged(), 0);
  EXPECT_EQ(added.undo().value(), "x");
}

TEST(CallRexx, LongArgumentsAndResults) {
  VariableMap map;
  std::string value(100000, 'v');
  map.add(XVariable("long", IString(value)));
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("echo.rexx")), IString("%long% %new%"), &result, &map), 0);
  EXPECT_EQ(result.toStdString(), " " + value + " %new%");
  EXPECT_EQ(valueOf(map, "new"), std::optional<std::string>("%new%"));
}

// A scratch folder for the files that procedures try to make.
class ScratchFolder {
public:
  ScratchFolder() {
    char pattern[] = "/tmp/scrpanel-rexx-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Restricted mode: host commands and stream writes end the procedure with
// error 95 and leave nothing behind; the same procedures run unrestricted
// make their file, which shows the fixtures do what they claim.
TEST(CallRexxRestricted, RefusesHostCommandsAndStreamWrites) {
  struct Row {
    const char* procedure;
    bool restricted;
    std::int32_t returned;
    const char* result;
  };
  const Row rows[] = {
      {"host_command.rexx", false, 0, "ran"},
      {"host_command.rexx", true, -95, ""},
      {"stream_write.rexx", false, 0, "ran"},
      {"stream_write.rexx", true, -95, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.procedure) + (row.restricted ? " restricted" : " unrestricted"));
    ScratchFolder scratch;
    const std::string marker = scratch.file("marker");
    VariableMap map;
    map.add(XVariable("marker", IString(marker)));
    IString result("stale");
    auto call = row.restricted ? callRexxRestricted : callRexx;
    EXPECT_EQ(call(IString(procedure(row.procedure)), IString("%marker% %out%"), &result, &map),
              row.returned);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(std::filesystem::exists(marker), !row.restricted);
    EXPECT_EQ(valueOf(map, "out"), std::optional<std::string>("")); // word 2 of the result
  }
}

// Ordinary procedures behave the same restricted.
TEST(CallRexxRestricted, RunsPlainProcedures) {
  VariableMap map;
  map.add(XVariable("a", "1"));
  IString result;
  EXPECT_EQ(callRexxRestricted(IString(procedure("three_words.rexx")), IString("%a% b %c%"),
                               &result, &map),
            0);
  EXPECT_EQ(result, "x y z");
  EXPECT_EQ(valueOf(map, "c"), std::optional<std::string>("z"));
  EXPECT_EQ(
      callRexxRestricted(IString(procedure("no_such_procedure.rexx")), IString(), &result, &map),
      -3);
}

// The signal state of the process: every disposition and the thread's mask.
struct SignalState {
  struct sigaction actions[NSIG];
  sigset_t mask;
};

SignalState currentSignalState() {
  SignalState state;
  std::memset(&state, 0, sizeof state);
  for (int signal = 1; signal < NSIG; ++signal)
    sigaction(signal, nullptr, &state.actions[signal]);
  pthread_sigmask(SIG_SETMASK, nullptr, &state.mask);
  return state;
}

void expectSameSignalState(const SignalState& before, const SignalState& after) {
  for (int signal = 1; signal < NSIG; ++signal) {
    const struct sigaction& was = before.actions[signal];
    const struct sigaction& is = after.actions[signal];
    EXPECT_EQ(reinterpret_cast<void*>(is.sa_handler), reinterpret_cast<void*>(was.sa_handler))
        << "handler of signal " << signal;
    // The C library adds SA_RESTORER to every disposition it sets.
    constexpr int restorer = 0x04000000;
    EXPECT_EQ(is.sa_flags & ~restorer, was.sa_flags & ~restorer) << "flags of signal " << signal;
    for (int member = 1; member < NSIG; ++member)
      EXPECT_EQ(sigismember(&is.sa_mask, member), sigismember(&was.sa_mask, member))
          << "handler mask of signal " << signal << ", member " << member;
  }
  for (int member = 1; member < NSIG; ++member)
    EXPECT_EQ(sigismember(&after.mask, member), sigismember(&before.mask, member))
        << "thread mask, signal " << member;
}

extern "C" void hostHandler(int) {}

// The interpreter installs handlers for SIGINT, SIGTERM and SIGHUP on a
// thread's first call; the host's own must be back afterwards, whatever the
// call did. Each row runs on a fresh thread, so each is a first call.
TEST(CallRexxSignals, DispositionsAndMaskAreLeftAsFound) {
#ifdef SCRPANEL_TEST_UNDER_TSAN
  GTEST_SKIP() << "ThreadSanitizer changes the handler masks that sigaction reports";
#endif
  struct Row {
    const char* label;
    const char* procedure;
    bool restricted;
    std::int32_t returned;
  };
  const Row rows[] = {
      {"successful call", "echo.rexx", false, 0},
      {"missing procedure", "no_such_procedure.rexx", false, -3},
      {"syntax error", "unmatched_parenthesis.rexx", false, -36},
      {"restricted mode refusing a command", "host_command.rexx", true, -95},
  };
  struct sigaction host;
  std::memset(&host, 0, sizeof host);
  host.sa_handler = hostHandler;
  host.sa_flags = SA_RESTART | SA_NODEFER;
  sigemptyset(&host.sa_mask);
  sigaddset(&host.sa_mask, SIGUSR2);
  struct sigaction previous[4];
  const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};
  for (int i = 0; i < 4; ++i)
    sigaction(handled[i], &host, &previous[i]);
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousPipe;
  sigaction(SIGPIPE, &ignore, &previousPipe);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::thread([&row] {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR2);
      sigaddset(&blocked, SIGTERM);
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      const SignalState before = currentSignalState();
      VariableMap map;
      IString result;
      auto call = row.restricted ? callRexxRestricted : callRexx;
      EXPECT_EQ(
          call(IString(procedure(row.procedure)), IString("/nonexistent/marker"), &result, &map),
          row.returned);
      expectSameSignalState(before, currentSignalState());
    }).join();
  }

  for (int i = 0; i < 4; ++i)
    sigaction(handled[i], &previous[i], nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
}

// While a procedure runs, a signal reaches the host's handler, not the
// interpreter's (which would halt the procedure instead): a host that ends
// on SIGTERM must be able to do so during a call too. The call is a
// thread's first, when the interpreter installs its handlers.
std::atomic<int> hostSignals{0};
extern "C" void countSignal(int) {
  ++hostSignals;
}

TEST(CallRexxSignals, TheHostsHandlersStayInForceDuringACall) {
  struct sigaction counting;
  std::memset(&counting, 0, sizeof counting);
  counting.sa_handler = countSignal;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous;
  sigaction(SIGTERM, &counting, &previous);
  hostSignals = 0;
  std::atomic<bool> started{false};
  std::atomic<std::int32_t> returned{1};
  std::thread caller([&] {
    VariableMap map;
    IString result;
    started = true;
    returned = callRexx(IString(procedure("slow.rexx")), IString(), &result, &map);
  });
  while (!started)
    std::this_thread::yield();
  // Give the procedure time to start, signal the caller's thread until the
  // host's handler has seen one, then stop the procedure.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 100 && hostSignals == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(caller.native_handle(), SIGTERM);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 500 && returned == 1; ++i) {
    haltRexx();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  caller.join();
  sigaction(SIGTERM, &previous, nullptr);
  EXPECT_GT(hostSignals.load(), 0);
  EXPECT_EQ(returned.load(), -4); // halted by haltRexx, not ended by the signal
}

// Halting from another thread. slow.rexx would run for 30 seconds.
struct Halted {
  std::int32_t returned;
  std::string result;
  double seconds;
};

Halted haltAfterStart(const char* name) {
  std::promise<void> started;
  auto finished = std::async(std::launch::async, [&] {
    VariableMap map;
    IString result;
    started.set_value();
    std::int32_t returned = callRexxRestricted(IString(procedure(name)), IString(), &result, &map);
    return std::make_pair(returned, result.toStdString());
  });
  started.get_future().wait();
  const auto begin = std::chrono::steady_clock::now();
  // The call may not have reached the interpreter yet: ask until it ends.
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    haltRexx();
  auto [returned, result] = finished.get();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
  return {returned, result, took.count()};
}

TEST(HaltRexx, StopsALoopingProcedureFromAnotherThread) {
  Halted halted = haltAfterStart("slow.rexx");
  EXPECT_EQ(halted.returned, -4); // the interpreter's "Program interrupted"
  EXPECT_EQ(halted.result, "");
  EXPECT_LT(halted.seconds, 10.0);
}

TEST(HaltRexx, AProcedureTrappingHaltAnswersItself) {
#ifdef SCRPANEL_TEST_HAVE_VALGRIND_H
  // valgrind runs one thread at a time and delivers the halt signal late;
  // there the trapping procedure has been seen to run out its 30 seconds.
  if (RUNNING_ON_VALGRIND)
    GTEST_SKIP() << "the halt's timing is not valgrind's to keep";
#endif
  Halted halted = haltAfterStart("slow_trapping_halt.rexx");
  EXPECT_EQ(halted.returned, 0);
  EXPECT_EQ(halted.result, "stopped");
}

// A halt asked for when nothing runs, or left over from a halted call, must
// not stop the next procedure; the thread's signal state is as before.
TEST(HaltRexx, LaterCallsRunNormally) {
  haltRexx();
  VariableMap map;
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString(), &result, &map), 0);
  const SignalState before = currentSignalState();
  EXPECT_EQ(haltAfterStart("slow.rexx").returned, -4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString(), &result, &map), 0);
    EXPECT_EQ(result, "x y z");
  }
  expectSameSignalState(before, currentSignalState());
}

// haltRexx from a host's signal handler, as a program does on Ctrl-C.
extern "C" void haltOnSignal(int) {
  haltRexx();
}

TEST(HaltRexx, WorksFromASignalHandler) {
  struct sigaction halting;
  std::memset(&halting, 0, sizeof halting);
  halting.sa_handler = haltOnSignal;
  sigemptyset(&halting.sa_mask);
  struct sigaction previous;
  sigaction(SIGUSR1, &halting, &previous);
  std::promise<void> started;
  auto finished = std::async(std::launch::async, [&] {
    VariableMap map;
    IString result;
    started.set_value();
    return callRexx(IString(procedure("slow.rexx")), IString(), &result, &map);
  });
  started.get_future().wait();
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    kill(getpid(), SIGUSR1);
  EXPECT_EQ(finished.get(), -4);
  sigaction(SIGUSR1, &previous, nullptr);
}

#ifndef NDEBUG
TEST(CallRexxDeathTest, NullMapIsCaughtInDebugBuilds) {
  IString result;
  EXPECT_DEATH(callRexx(IString(procedure("echo.rexx")), IString(), &result, nullptr),
               "map must be given");
}
#endif

} // namespace
