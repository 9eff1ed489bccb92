// SPDX-License-Identifier: MIT
// Whether curses can drive a terminal type, asked of terminfo alone before a
// screen is made: a screen that fails to start leaves memory behind.
#ifndef SCRPANEL_TOOLS_RUN_TERMINALCHECK_H
#define SCRPANEL_TOOLS_RUN_TERMINALCHECK_H

#include <string>

namespace scrpanel::tools::run {

// "" when the type is known and can place the cursor, else why not
// ("the terminal type 'x' (TERM) is not known here").
std::string terminalTypeProblem(const std::string& type, int terminal);

} // namespace scrpanel::tools::run

#endif
