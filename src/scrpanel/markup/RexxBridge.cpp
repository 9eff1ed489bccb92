// SPDX-License-Identifier: MIT
#include "scrpanel/markup/RexxBridge.h"

#define INCL_RXSYSEXIT
#define INCL_RXARI
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool isReference(const IString& word) {
  return word.length() > 0 && word.data()[0] == '%';
}

IString referenceName(IString word) {
  return word.strip(IString('%'));
}

// Result storage that the interpreter allocated, released however we leave.
struct RexxMemoryRelease {
  void operator()(char* storage) const noexcept { RexxFreeMemory(storage); }
};
using RexxMemory = std::unique_ptr<char, RexxMemoryRelease>;

// Halting. The interpreter keeps its halt request per thread, and its
// RexxSetHalt reaches only the procedure of the thread that calls it. So
// haltRexx sends a signal to each thread in a call, and the handler, running
// on that thread, makes the request there.

enum SlotState : int { slotFree, slotClaimed, slotRunning, slotSignalling };

struct HaltSlot {
  std::atomic<int> state{slotFree};
  pthread_t thread{}; // published by the store of slotRunning
};

constexpr int haltSlotCount = 128;
HaltSlot haltSlots[haltSlotCount];
static_assert(std::atomic<int>::is_always_lock_free, "haltRexx must be async-signal-safe");

// Per thread: 1 while the thread is in one of our calls; set to 1 by the
// handler once it has made a halt request.
thread_local volatile sig_atomic_t inCall = 0;
thread_local volatile sig_atomic_t haltRequested = 0;

void onHaltSignal(int) {
  int savedErrno = errno;
  if (inCall) {
    haltRequested = 1;
    RexxSetHalt(0, 0); // this thread's interpreter, set up before inCall became 1
  }
  errno = savedErrno;
}

// Dispositions are process-wide: the first of overlapping calls saves them
// and installs the halt handler, the last one puts them back.
std::mutex dispositionLock;
int callsRunning = 0;
struct sigaction savedDispositions[NSIG];

void saveDispositions() {
  for (int signal = 1; signal < NSIG; ++signal)
    sigaction(signal, nullptr, &savedDispositions[signal]);
  struct sigaction halt;
  std::memset(&halt, 0, sizeof halt);
  halt.sa_handler = onHaltSignal;
  halt.sa_flags = SA_RESTART;
  sigfillset(&halt.sa_mask);
  sigaction(scrpanel::rexxHaltSignal(), &halt, nullptr);
}

// The C library adds a flag of its own (SA_RESTORER) to every disposition it
// sets, so "the same" leaves that flag out.
bool sameDisposition(const struct sigaction& one, const struct sigaction& other) {
  constexpr int ownFlags = 0x04000000; // SA_RESTORER
  if (one.sa_handler != other.sa_handler ||
      (one.sa_flags & ~ownFlags) != (other.sa_flags & ~ownFlags))
    return false;
  for (int member = 1; member < NSIG; ++member)
    if (sigismember(&one.sa_mask, member) != sigismember(&other.sa_mask, member))
      return false;
  return true;
}

// Puts back only what changed, so that untouched dispositions stay exactly
// as they are.
void restoreDispositions(bool keepHaltHandler) {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (keepHaltHandler && signal == scrpanel::rexxHaltSignal())
      continue;
    struct sigaction now;
    if (sigaction(signal, nullptr, &now) == 0 && !sameDisposition(now, savedDispositions[signal]))
      sigaction(signal, &savedDispositions[signal], nullptr);
  }
}

sigset_t haltSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, scrpanel::rexxHaltSignal());
  return set;
}

LONG APIENTRY swallowErrorOutput(LONG function, LONG subfunction, PEXIT) {
  return function == RXSIO && subfunction == RXSIOTRC ? RXEXIT_HANDLED : RXEXIT_NOT_HANDLED;
}

// A halt request that arrived after the procedure's last clause stays with
// the thread's interpreter and would stop its next procedure at once. An
// empty procedure takes it, with the interpreter's message swallowed.
void dropLeftoverHalt() {
  static const char quietExit[] = "SCRPANEL_QUIET";
  static thread_local bool registered = false; // exits are registered per thread
  if (!registered) {
    RexxRegisterExitExe(quietExit, reinterpret_cast<RexxExitHandler*>(swallowErrorOutput), nullptr);
    registered = true;
  }
  static char source[] = "return\n";
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], source, sizeof source - 1);
  MAKERXSTRING(instore[1], nullptr, 0);
  RXSYSEXIT exits[] = {{const_cast<char*>(quietExit), RXSIO}, {nullptr, RXENDLST}};
  RXSTRING returned;
  MAKERXSTRING(returned, nullptr, 0);
  SHORT returnCode = 0;
  RexxStart(0, nullptr, "scrpanel-halt", instore, nullptr, RXSUBROUTINE | RXRESTRICTED, exits,
            &returnCode, &returned);
  RexxMemory image(instore[1].strptr);
  RexxMemory storage(returned.strptr);
}

// Around one RexxStart: the signal state saved and put back, and the thread
// open to haltRexx meanwhile.
class CallGuard {
public:
  CallGuard() {
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    sigset_t halt = haltSignalSet();
    pthread_sigmask(SIG_BLOCK, &halt, nullptr);
    {
      std::lock_guard<std::mutex> lock(dispositionLock);
      if (callsRunning++ == 0)
        saveDispositions();
    }
    // Sets up this thread's interpreter, so that the halt handler has
    // nothing to allocate. On a thread's first call that installs the
    // interpreter's own SIGINT, SIGTERM and SIGHUP handlers, which are put
    // back at once: the host's stay in force while the procedure runs.
    RexxQueryFunction("SCRPANEL_NO_SUCH_FUNCTION");
    {
      std::lock_guard<std::mutex> lock(dispositionLock);
      restoreDispositions(true);
    }
    haltRequested = 0;
    inCall = 1;
    for (HaltSlot& candidate : haltSlots) {
      int expected = slotFree;
      if (candidate.state.compare_exchange_strong(expected, slotClaimed,
                                                  std::memory_order_acquire)) {
        candidate.thread = pthread_self();
        candidate.state.store(slotRunning, std::memory_order_release);
        slot_ = &candidate;
        break;
      }
    }
    pthread_sigmask(SIG_UNBLOCK, &halt, nullptr);
  }

  ~CallGuard() {
    if (slot_) {
      for (;;) {
        int expected = slotRunning;
        if (slot_->state.compare_exchange_weak(expected, slotFree, std::memory_order_acq_rel))
          break;
        sched_yield(); // haltRexx is signalling this thread right now
      }
    }
    sigset_t halt = haltSignalSet();
    pthread_sigmask(SIG_BLOCK, &halt, nullptr);
    const timespec now{0, 0};
    while (sigtimedwait(&halt, nullptr, &now) > 0) {
    }
    inCall = 0;
    if (haltRequested)
      dropLeftoverHalt();
    {
      std::lock_guard<std::mutex> lock(dispositionLock);
      if (--callsRunning == 0)
        restoreDispositions(false);
    }
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

private:
  sigset_t mask_;
  HaltSlot* slot_ = nullptr;
};

std::int32_t runRexx(const IString& procedure, const IString& argumentSpecification,
                     IString* result, VariableMap* variables, LONG callType) {
  assert(result && variables && "callRexx: result and map must be given");

  const std::size_t words = argumentSpecification.numWords();
  std::string argument; // its data() is never null: an empty argument, not an omitted one
  for (std::size_t i = 1; i <= words; ++i) {
    IString word = argumentSpecification.word(i);
    argument += ' ';
    if (isReference(word)) {
      if (const XVariable* variable = variables->find(referenceName(word))) {
        argument += variable->value().view();
        continue;
      }
    }
    argument += word.view();
  }

  RXSTRING argumentList;
  MAKERXSTRING(argumentList, argument.data(), static_cast<ULONG>(argument.size()));
  RXSTRING returned;
  MAKERXSTRING(returned, nullptr, 0);
  SHORT returnCode = 0; // the procedure's own code; not passed on
  APIRET started;
  if (procedure.view().find('\0') != std::string_view::npos) {
    // No file's name holds a NUL byte, and the interpreter would search for
    // the name up to it: another procedure than the one asked for. Such a
    // name is not found, as the interpreter answers a missing file.
    started = static_cast<APIRET>(-3);
  } else {
    CallGuard guard;
    started = RexxStart(1, &argumentList, procedure.c_str(), nullptr, nullptr, callType, nullptr,
                        &returnCode, &returned);
  }
  RexxMemory storage(returned.strptr);

  // APIRET is an unsigned long here; the interface's value is a signed
  // 32-bit number, so -3 comes back as -3.
  std::int32_t answer = static_cast<std::int32_t>(static_cast<std::uint32_t>(started));

  *result = storage ? IString(storage.get(), returned.strlength) : IString();
  for (std::size_t i = 1; i <= words; ++i) {
    IString word = argumentSpecification.word(i);
    if (isReference(word))
      variables->add(XVariable(referenceName(word), result->word(i)));
  }
  return answer;
}

} // namespace

std::int32_t callRexx(IString procedure, IString argumentSpecification, IString* result,
                      VariableMap* variables) {
  return runRexx(procedure, argumentSpecification, result, variables, RXSUBROUTINE);
}

namespace scrpanel {

std::int32_t callRexxRestricted(IString procedure, IString argumentSpecification, IString* result,
                                VariableMap* variables) {
  return runRexx(procedure, argumentSpecification, result, variables, RXSUBROUTINE | RXRESTRICTED);
}

void haltRexx() noexcept {
  const int signal = rexxHaltSignal();
  for (HaltSlot& slot : haltSlots) {
    int expected = slotRunning;
    if (slot.state.compare_exchange_strong(expected, slotSignalling, std::memory_order_acquire)) {
      pthread_kill(slot.thread, signal);
      slot.state.store(slotRunning, std::memory_order_release);
    }
  }
}

int rexxHaltSignal() noexcept {
  return SIGRTMAX - 3;
}

} // namespace scrpanel
