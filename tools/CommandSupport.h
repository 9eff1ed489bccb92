// What the scrpanel commands share: exit statuses, one-line messages on
// standard error, the check that a panel file can be opened, and a file
// stream that writes to standard output for the library's dump.
#ifndef SCRPANEL_TOOLS_COMMANDSUPPORT_H
#define SCRPANEL_TOOLS_COMMANDSUPPORT_H

#include <iosfwd>
#include <string>
#include <string_view>

namespace scrpanel::tools {

enum ExitStatus : int {
  exitSuccess = 0,
  exitFailure = 1, // the output could not be written
  exitUsage = 2,   // a wrong command line, or a file that cannot be opened
};

// Writes "scrpanel <command>: <message>" and a line end on standard error;
// an empty command leaves the word out.
void reportError(std::string_view command, std::string_view message);

// Mirrors how the reader opens a panel file: the name as given, else with
// ".SCR" appended. Returns "" when one of them opens for reading, else what
// went wrong, as "<name>: <reason>". The reader itself reports nothing, so a
// command checks first to tell the user why a file gives no elements.
std::string panelFileProblem(const std::string& name);

// Makes `stream` write through standard output's buffer. Standard output is
// not reopened, so when it is appended to a file it keeps appending.
void attachToStandardOutput(std::ofstream& stream);

} // namespace scrpanel::tools

#endif
