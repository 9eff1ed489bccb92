// SPDX-License-Identifier: MIT
// scrpanel dump: reads a panel file, nests its elements and writes the
// tree's debug dump.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "scrpanel/diag/DebugDump.h"
#include "scrpanel/model/PanelTree.h"

#include "scrpanel/model/XVariable.h"

#include <iostream>
#include <memory>
#include <optional>

namespace scrpanel::tools {

namespace {

// Reads one panel file and writes its element tree as text. parseOptions fills a DumpOptions,
// PanelInput reads the file into a flat ElementSequence, PanelTree nests that sequence, and
// writeDebugInfo prints the tree into a CommandOutput. The input is opened before the output, and
// a regular output file is replaced only by finish(), so a failure before that leaves its old
// content. Failures print one message and return exitUsage; exitFailure is not used here.
constexpr const char* usageText =
    "usage: scrpanel dump [--first-panel] [-o FILE] [--max-line-bytes N]\n"
    "                     [--max-file-bytes N] FILE\n"
    "\n"
    "Reads the panel file FILE (or FILE.SCR when FILE does not open; - reads\n"
    "standard input), nests its elements and writes them as tag-shaped text to\n"
    "standard output.\n"
    "\n"
    "  --first-panel    read only up to the end of the first panel (</panel>)\n"
    "  -o, --output FILE  write to FILE, replacing its content once all of the\n"
    "                   dump is written (a failure leaves FILE as it was)\n"
    "%s"
    "  -h, --help       show this help\n"
    "\n"
    "Control bytes show as \\xNN when the output is a terminal; files and pipes\n"
    "get the exact bytes.\n"
    "\n"
    "Exit status: 0 done, 2 anything failed: a wrong command line, a file that\n"
    "cannot be opened or read, output that cannot be written.\n";

struct DumpOptions {
  bool firstPanel = false;
  bool help = false;
  ReadLimitOptions limits;
  // Unset means standard output. An empty name is refused during parsing, so a value set here is
  // never empty.
  std::optional<std::string> output;
  std::string input;
};

// The options, or nothing after reporting what is wrong.
std::optional<DumpOptions> parseOptions(const std::vector<std::string>& arguments) {
  DumpOptions options;
  CommandLine line("dump");
  // Both lambdas refer to the local options, so parsing has to finish before this function
  // returns.
  line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
        return options.limits.take(words, i, problem);
      })
      .flag("--first-panel", &options.firstPanel)
      .value({"-o", "--output"}, "a file name", [&](const std::string& file) {
        // The returned string is the verdict: text is the problem to report, an empty string
        // accepts the operand.
        if (file.empty())
          return std::string("option '-o' needs a file name");
        options.output = file;
        return std::string();
      });
  if (!line.parseOneFile(arguments, "scrpanel dump [--first-panel] [-o FILE] FILE", &options.input,
                         &options.help))
    return std::nullopt;
  return options;
}

} // namespace

int dumpCommand(const std::vector<std::string>& arguments) {
  std::optional<DumpOptions> options = parseOptions(arguments);
  if (!options)
    return exitUsage;
  // Answered before anything is opened, so asking for help touches no file.
  if (options->help) {
    printHelp(usageText);
    return exitSuccess;
  }
  PanelInput input;
  if (std::string problem = input.openOperand(options->input); !problem.empty()) {
    reportError("dump", problem);
    return exitUsage;
  }
  // Writing over the panel file would replace what it is the dump of.
  if (options->output && input.isFile(*options->output)) {
    reportError("dump", "the output " + *options->output + " is the panel file itself");
    return exitUsage;
  }

  CommandOutput output;
  const std::string outputName = options->output.value_or("standard output");
  if (options->output) {
    if (std::string reason = output.openFile(*options->output); !reason.empty()) {
      reportError("dump", "cannot open " + outputName + ": " + reason);
      return exitUsage;
    }
  }

  // Comes after openFile, because a named output can be a terminal too, and before the first
  // write, so that the whole dump is shown the same way.
  output.showControlBytesOnTerminal();
  VariableMap variables;
  ElementSequence elements;
  const ReadResult result = input.read(
      &elements, &variables, options->firstPanel ? ReadExtent::firstPanel : ReadExtent::wholeFile,
      nullptr, options->limits);
  // Built before the result is checked, so that elements from a read that broke off have an owner
  // on the early return as well.
  PanelTree tree(&elements); // owns them from here
  if (std::string problem = input.problem(result, options->limits); !problem.empty()) {
    output.abandon();
    reportError("dump", problem);
    return exitUsage;
  }
  // Write errors are not looked at here: the stream collects the text, and finish() reports the
  // first failure.
  scrpanel::writeDebugInfo(*tree.topLevel(), *output.stream());
  if (std::string reason = output.finish(); !reason.empty()) {
    reportError("dump", "cannot write " + outputName + ": " + reason);
    return exitUsage;
  }
  return exitSuccess;
}

} // namespace scrpanel::tools
