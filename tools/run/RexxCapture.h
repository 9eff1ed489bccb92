// SPDX-License-Identifier: MIT
// Runs a REXX procedure through callRexx in a child process of its own, with
// standard input reading nothing and standard output and error going to a
// pipe that we read as the procedure writes. What a procedure SAYs can
// neither reach the values a script reads from our standard output nor
// scribble on the terminal; the signal handlers the interpreter installs stay
// in the child; and a procedure that takes too long can be stopped at once,
// with whatever it started. The result and the variables the call added
// come back through a file when the child is done.
#ifndef SCRPANEL_TOOLS_RUN_REXXCAPTURE_H
#define SCRPANEL_TOOLS_RUN_REXXCAPTURE_H

#include "scrpanel/model/XVariable.h"
#include "scrpanel/platform/IString.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scrpanel::tools::run {

struct CapturedCall {
  std::int32_t returned = 0; // callRexx's answer
  std::string written;       // standard output and error, in the order written
  std::string problem;       // why the call did not run to its end; "" when it did
};

// One call, from its start to its end. The child is in a process group of its
// own, so that stopping it stops the commands it started too; it is killed
// should this process die first. No child outlives the object.
class ProcedureCall {
public:
  // Starts the call on a copy of the variables; restricted runs it in the
  // interpreter's restricted mode (no host commands, no writing files).
  // Check problem() afterwards.
  ProcedureCall(const IString& procedure, const IString& argumentSpecification,
                const VariableMap& variables, bool restricted);
  ProcedureCall(const ProcedureCall&) = delete;
  ProcedureCall& operator=(const ProcedureCall&) = delete;
  // Stops the call if it still runs.
  ~ProcedureCall();

  // Why the call could not start, or was stopped; "" otherwise.
  const std::string& problem() const noexcept { return problem_; }
  bool running() const noexcept { return child_ > 0; }
  // Readable when the procedure wrote something or ended: for a caller that
  // waits for other descriptors too. -1 once the call is over.
  int descriptor() const noexcept { return output_; }

  // Waits at most timeoutMs (0: not at all, -1: as long as it runs) for the
  // procedure to write or end, and returns what it wrote meanwhile. After its
  // end, running() is false.
  std::string poll(int timeoutMs);
  // Kills the child and every process of its group, and waits for it.
  void stop(const std::string& why);

  // Once the call has ended: callRexx's answer and problem, with *result the
  // procedure's result and the variables the call added given to the map.
  CapturedCall finish(IString* result, VariableMap* variables);

private:
  void reap();

  pid_t child_ = -1;
  int output_ = -1;  // the read end of the child's standard output and error
  int done_ = -1;    // read end of a pipe only the child holds: ends when it does
  int results_ = -1; // a file with no name that the child writes its results to
  bool ended_ = false;
  std::string problem_;
};

// The environment a procedure's process gets in place of ours, as NAME=VALUE
// strings, when ours is set aside (run --no-env); null gives ours. The
// vector must outlive every call.
void setProcedureEnvironment(const std::vector<std::string>* environment) noexcept;

} // namespace scrpanel::tools::run

#endif
