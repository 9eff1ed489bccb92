// SPDX-License-Identifier: MIT
// term.h defines the capability names (lines, columns, tab, ...) as macros,
// so it stays in this file of its own.
#include "run/TerminalCheck.h"

#include <cstring>

#include <curses.h>
#include <term.h>

namespace scrpanel::tools::run {

namespace {

// The length of the delay "$<5>", "$<2.5*/>" at the start of text, or 0: a
// delay is for tputs to wait out, and written as it stands it would show.
std::size_t delayAt(const char* text) {
  if (text[0] != '$' || text[1] != '<')
    return 0;
  std::size_t length = 2;
  while (text[length] != '\0' && std::strchr("0123456789.*/", text[length]))
    ++length;
  return text[length] == '>' && length > 2 ? length + 1 : 0;
}

// The capability's text without its delays; "" where the terminal has none.
std::string capabilityText(const char* name) {
  std::string text;
  const char* capability = tigetstr(name);
  if (!capability || capability == reinterpret_cast<char*>(-1))
    return text;
  for (const char* at = capability; *at;) {
    if (const std::size_t delay = delayAt(at)) {
      at += delay;
      continue;
    }
    text += *at++;
  }
  return text;
}

} // namespace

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

std::string terminalLeavingSequence() {
  std::string sequence;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
    sequence += capabilityText(name);
  return sequence + screenClearingSequence();
}

std::string screenClearingSequence() {
  return capabilityText("rmcup").empty() ? capabilityText("clear") : "";
}

} // namespace scrpanel::tools::run
