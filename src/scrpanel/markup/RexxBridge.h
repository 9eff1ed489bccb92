// SPDX-License-Identifier: MIT
// The REXX bridge: runs a REXX procedure file as a subroutine through the
// interpreter's RexxStart, with one argument string built from variables,
// and gives the marked variables the map lacks values from its result.
//
// The argument specification is a list of words (runs of non-white-space
// characters). A word that begins with "%" refers to the variable named by
// the word without its leading and trailing percent signs ("%a", "%a%" and
// "%%a%%" all name a; "%a%b%" names a%b; "%%" names the empty name). The
// procedure receives one argument, also when it is empty: for each word one
// blank, then the variable's value when the map holds it (a value with
// blanks adds several words), else the word itself. Afterwards each
// reference at word position i that the map did not hold is added with word
// i of the result, or empty beyond its last word; variables the map holds
// are left alone.
//
// The procedure name is passed to the interpreter exactly as given. For a
// bare name (no directory) the interpreter searches the directories of
// REGINA_MACROS, then the current directory (skipped when the process runs
// as root), then PATH, trying its default extensions (.rexx, .rex, ...;
// REGINA_SUFFIXES adds more). A name with a directory, absolute or relative
// to the current directory, is used as given.
#ifndef SCRPANEL_MARKUP_REXXBRIDGE_H
#define SCRPANEL_MARKUP_REXXBRIDGE_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XVariable.h"
#include "scrpanel/platform/IString.h"

#include <cstdint>

// Returns RexxStart's own return value as a signed 32-bit number: 0 when the
// procedure ran, -3 when it was not found, minus the error number for a
// syntax or run-time error (-36, -41, ...). The procedure's own return code
// is not passed on. *result becomes the procedure's result string, or empty
// when it gave none (a failed call included). Both pointers must be valid
// (asserted in debug builds); the map must not be used elsewhere meanwhile.
SCRPANEL_API std::int32_t callRexx(IString procedure, IString argumentSpecification,
                                   IString* result, VariableMap* variables);

namespace scrpanel {

// callRexx with the interpreter's restricted mode: the procedure may not run
// host commands (ADDRESS SYSTEM, ...) nor write to files or streams other
// than standard output and standard error. Using such a feature ends the
// procedure with error 95 (-95). Otherwise as callRexx. The procedure may
// still read files and reach the network (RXQUEUE can name a queue on
// another machine, "name@host:port"): a host that runs procedures it did
// not write keeps the call off the network itself, in a process of its own
// that may make no socket, as scrpanel run does.
SCRPANEL_API std::int32_t callRexxRestricted(IString procedure, IString argumentSpecification,
                                             IString* result, VariableMap* variables);

// Both calls leave the process's signal dispositions and the calling
// thread's signal mask as they found them, also when the call fails or
// throws, and the host's handlers stay in force while the procedure runs:
// the interpreter installs SIGINT, SIGTERM and SIGHUP handlers of its own
// on a thread's first call, and these are put back before the procedure
// starts. While calls overlap on several threads, the dispositions are
// those found when the first one began. During a call the thread has
// rexxHaltSignal() unblocked and handled by the library.

// Asks every procedure running now in callRexx or callRexxRestricted, on any
// thread, to stop: the interpreter raises its HALT condition at the next
// clause, and the call returns -4 unless the procedure traps HALT. A call
// that begins afterwards is not affected. Safe to call from any thread and
// from a signal handler. A procedure waiting in a system call (reading a
// pipe, say) stops when that call returns. Up to 128 calls at a time can be
// halted; further overlapping calls run to their end.
SCRPANEL_API void haltRexx() noexcept;

// The real-time signal that haltRexx sends to the threads running a
// procedure (SIGRTMAX - 3). A host that uses it for its own purpose loses
// its handler for the length of each call.
SCRPANEL_API int rexxHaltSignal() noexcept;

} // namespace scrpanel

#endif
