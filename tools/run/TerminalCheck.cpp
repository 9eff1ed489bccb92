// SPDX-License-Identifier: MIT
// term.h defines the capability names (lines, columns, tab, ...) as macros,
// so it stays in this file of its own.
#include "run/TerminalCheck.h"

#include <curses.h>
#include <term.h>

namespace scrpanel::tools::run {

std::string terminalTypeProblem(const std::string& type, int terminal) {
  TERMINAL* before = cur_term;
  int error = 0;
  if (setupterm(type.c_str(), terminal, &error) != OK) {
    set_curterm(before);
    if (error == -1)
      return "no terminfo database was found for the terminal type '" + type + "' (TERM)";
    return "the terminal type '" + type + "' (TERM) is not known here";
  }
  const char* moveCursor = tigetstr("cup");
  const bool placesCursor = moveCursor && moveCursor != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(before));
  if (!placesCursor)
    return "the terminal type '" + type + "' (TERM) cannot place the cursor";
  return "";
}

} // namespace scrpanel::tools::run
