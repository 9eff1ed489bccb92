// SPDX-License-Identifier: MIT
// Runs a REXX procedure through callRexx while its standard input reads
// nothing and its standard output and error go to a file of their own, so
// that what a procedure SAYs can neither reach the values a script reads from
// our standard output nor scribble on the terminal.
#ifndef SCRPANEL_TOOLS_RUN_REXXCAPTURE_H
#define SCRPANEL_TOOLS_RUN_REXXCAPTURE_H

#include "scrpanel/model/XVariable.h"
#include "scrpanel/platform/IString.h"

#include <cstdint>
#include <string>

namespace scrpanel::tools::run {

struct CapturedCall {
  std::int32_t returned = 0; // callRexx's answer
  std::string written;       // standard output and error, in the order written
  std::string problem;       // why the capture could not be set up; then nothing ran
};

// callRexx with descriptors 0, 1 and 2 redirected for the time of the call and
// put back afterwards. At most `limit` bytes of what the procedure wrote are
// kept (the last ones).
CapturedCall callRexxCaptured(const IString& procedure, const IString& argumentSpecification,
                              IString* result, VariableMap* variables,
                              std::size_t limit = 64 * 1024);

} // namespace scrpanel::tools::run

#endif
