// SPDX-License-Identifier: MIT
// The scrpanel program: commands that work on panel files. Each command is
// one row of the table below.
#include "CommandSupport.h"
#include "Commands.h"

#include <scrpanel/version.h>

#include <exception>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using scrpanel::tools::exitSuccess;
using scrpanel::tools::exitUsage;
using scrpanel::tools::reportError;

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
               "       scrpanel --help | --version\n"
               "\n"
               "Commands:\n";
  for (const Command& command : commands)
    std::cout << "  " << std::left << std::setw(12) << command.name << command.summary << '\n';
  std::cout << "\n'scrpanel COMMAND --help' tells more about a command.\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    reportError("", "no command given (see 'scrpanel --help')");
    return exitUsage;
  }
  const std::string_view first = argv[1];
  if (first == "-h" || first == "--help" || first == "help") {
    printUsage();
    return exitSuccess;
  }
  if (first == "--version") {
    std::cout << "scrpanel " SCRPANEL_VERSION_STRING "\n";
    return exitSuccess;
  }
  for (const Command& command : commands) {
    if (command.name != first)
      continue;
    try {
      return command.run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) { // memory exhausted, mostly
      reportError(command.name, error.what());
      return scrpanel::tools::exitFailure;
    }
  }
  reportError("", (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
                      std::string(first) + "' (see 'scrpanel --help')");
  return exitUsage;
}
