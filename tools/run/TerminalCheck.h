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

// What gives the terminal of the current curses screen back as endwin
// leaves it: attributes off, the cursor shown, the keypad in its local mode
// and the alternate screen left, as one string of the terminal's own
// sequences, without their padding, for a moment when curses can no longer
// be called (a signal that ends the program at once). On a terminal
// without an alternate screen it also clears the screen, as
// screenClearingSequence.
std::string terminalLeavingSequence();

// On a terminal of the current curses screen that has no alternate screen
// to leave (a console, a VT100), what clears its screen, without padding:
// the panel would otherwise stay behind, and what the shell or the script
// writes next would land in it. "" where the terminal has one.
std::string screenClearingSequence();

} // namespace scrpanel::tools::run

#endif
