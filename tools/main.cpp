// SPDX-License-Identifier: MIT
// The scrpanel program: commands that work on panel files. Each command is
// one row of the table below.
#include "CommandSupport.h"
#include "Commands.h"

#include <scrpanel/version.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using scrpanel::tools::exitSuccess;
using scrpanel::tools::exitUsage;
using scrpanel::tools::reportError;

// Runs the command named by the first argument. The table serves both the usage text and the
// lookup, so a new row is listed and callable at once. main passes the remaining arguments to
// startCommand, which turns standard exceptions into an exit status and sends the command's own
// status through flushed. Usage and version output go through flushed too, so a failed write
// changes their status as well.
struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(const std::vector<std::string>& arguments);
};

const Command commands[] = {
    {"dump", "write a panel file's elements as tag-shaped text", scrpanel::tools::dumpCommand},
    {"run", "show a panel in the terminal and write the values filled in",
     scrpanel::tools::runCommand},
    {"preview", "draw the first screen of a panel as text or HTML, without a terminal",
     scrpanel::tools::previewCommand},
    {"lint", "report what the reader accepts silently in panel files",
     scrpanel::tools::lintCommand},
    {"describe", "write one element (or a range) of a panel file as tag-shaped text",
     scrpanel::tools::describeCommand},
};

void printUsage() {
  std::cout << "usage: scrpanel COMMAND [ARGUMENTS]\n"
               "       scrpanel help COMMAND | --help | --version\n"
               "\n"
               "Commands:\n";
  // setw holds only for the next output, the name, so the summaries line up as long as names stay
  // shorter than 12 characters.
  for (const Command& command : commands)
    std::cout << "  " << std::left << std::setw(12) << command.name << command.summary << '\n';
  std::cout << "\n'scrpanel help COMMAND' tells more about a command.\n"
               "\n"
               "Exit status: 2 when standard output cannot be written or a command line\n"
               "is wrong; each command's help gives the rest.\n";
}

// The status, or exitUsage when what was written to standard output did
// not all get there (a full disk, a closed descriptor): no failure may
// leave with a status a script reads as success.
int flushed(std::string_view command, int status) {
  // A stream that failed before has been reported by the command.
  if (status != exitSuccess && !std::cout.good())
    return exitUsage;
  // Cleared so that an error left over from the command's own work is not given as the cause. If
  // it is still 0 after the failure, the message names no cause.
  errno = 0;
  if (std::cout.flush())
    return status;
  const int error = errno;
  reportError(command, "cannot write standard output" +
                           (error ? ": " + std::string(std::strerror(error)) : std::string()));
  return exitUsage;
}

const Command* findCommand(std::string_view name) {
  for (const Command& command : commands)
    if (command.name == name)
      return &command;
  return nullptr;
}

int startCommand(const Command& command, const std::vector<std::string>& arguments) {
  try {
    return flushed(command.name, command.run(arguments));
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception too, so its handler must come first to be reached.
    reportError(command.name, "out of memory");
    return exitUsage;
  } catch (const std::exception& error) {
    reportError(command.name, error.what());
    return exitUsage;
  }
}

} // namespace

int main(int argc, char** argv) {
  // Must precede the first use of argv[1], which is null when argc is 1.
  if (argc < 2) {
    reportError("", "no command given (see 'scrpanel --help')");
    return exitUsage;
  }
  const std::string_view first = argv[1];
  // "help --help" (or -h) asks about help itself: the general usage.
  const bool aboutHelp =
      argc == 3 && (std::string_view(argv[2]) == "--help" || std::string_view(argv[2]) == "-h");
  if (first == "help" && argc > 2 && !aboutHelp) {
    const Command* command = findCommand(argv[2]);
    if (!command) {
      reportError("", "unknown command '" + std::string(argv[2]) + "' (see 'scrpanel --help')");
      return exitUsage;
    }
    if (argc > 3) {
      reportError("", "help takes one COMMAND (usage: scrpanel help COMMAND)");
      return exitUsage;
    }
    // "scrpanel help lint" thus runs the same as "scrpanel lint --help", and the command prints
    // its own help.
    return startCommand(*command, {"--help"});
  }
  // "help" gets here only alone or followed by --help or -h. Further arguments after a leading
  // --help are ignored.
  if (first == "-h" || first == "--help" || first == "help") {
    printUsage();
    return flushed("", exitSuccess);
  }
  if (first == "--version") {
    std::cout << "scrpanel " SCRPANEL_VERSION_STRING "\n";
    return flushed("", exitSuccess);
  }
  // Skips the program and command names; with argc 2 the range is empty.
  if (const Command* command = findCommand(first))
    return startCommand(*command, std::vector<std::string>(argv + 2, argv + argc));
  // The size test comes first so that an empty argument is not indexed. It also makes a single "-"
  // an unknown command, while "-x" is an unknown option.
  reportError("", (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
                      std::string(first) + "' (see 'scrpanel --help')");
  return exitUsage;
}
