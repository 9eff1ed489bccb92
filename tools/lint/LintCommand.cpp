// SPDX-License-Identifier: MIT
// scrpanel lint: reads panel files the way the library reads them and
// reports, one "file:line:column: error|warning: message" line each, what
// the reader takes without a word but the author most likely did not mean.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "PanelRules.h"
#include "TextUnits.h"
#include "VariableOptions.h"
#include "lint/PanelChecker.h"

#include "scrpanel/markup/Reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace scrpanel::tools {

namespace {

constexpr const char* usageText =
    "usage: scrpanel lint [--var NAME=VALUE]... [--vars FILE]... [--json] [--no-env]\n"
    "                     [--werror] [--max-line-bytes N] [--max-file-bytes N] FILE...\n"
    "\n"
    "Reads each panel file FILE (or FILE.SCR when FILE does not open; - reads\n"
    "standard input) as the library reads it and reports what the reader\n"
    "accepts silently, one line each, as FILE:LINE:COLUMN: error|warning:\n"
    "MESSAGE (columns count bytes).\n"
    "\n"
    "Errors:\n"
    "  a tag still open at the end of the file (the reader drops it)\n"
    "  a '>' inside a quoted value, which ends the tag there\n"
    "  a closing tag with no begin element of its name before it\n"
    "  closing tags that cross, as in <a><b></a></b>\n"
    "  a tag without its '>' that takes in the '<' of a later line\n"
    "  every mistake for which 'scrpanel run' refuses a panel: no panel, a\n"
    "  value an attribute cannot take (type=date, row=0, width=wide), a lower\n"
    "  bound above its upper one, a field name a shell cannot assign to\n"
    "  a panel inside an open panel (run ends the panel at the first </panel>)\n"
    "  a checklist whose minchoose is more than its items, a required entry\n"
    "  with maxlen=0: no value or choice satisfies them\n"
    "Warnings:\n"
    "  a tag or an attribute that the panel vocabulary lacks\n"
    "  elements drawn over each other, entries or buttons that share a name\n"
    "  text before the first tag (dropped)\n"
    "  a tag without a name (dropped with the text after it)\n"
    "  an attribute given twice in one tag (the later value wins)\n"
    "  an attribute split off a quoted value by a blank after its opening quote\n"
    "  a flag given a value (required=no is on all the same)\n"
    "  focus on what takes no focus, or given again in a panel\n"
    "  an item outside every list (shown as its text)\n"
    "  an entry's default that its own field refuses when the panel is finished\n"
    "  an entry, check or list without a name (its value is never written), a\n"
    "  button with no action, rexx, enable, disable nor name (it does nothing)\n"
    "  two selected items, minchoose or maxchoose in a list without multiple;\n"
    "  items of one list that share a value or have an empty one\n"
    "  a quoted value without its closing quote\n"
    "  &name; or &name. that is not an entity (it stays as written)\n"
    "  a '%' without a partner (it stays as written)\n"
    "  a %name% reference that nothing defines: no --var or --vars, no element\n"
    "  whose name attribute binds it, no environment variable NAME (in upper\n"
    "  case); it would show as (not_defined)\n"
    "  a %name% reference in an entry's default, which run shows as written\n"
    "  a %name% reference that shows an environment variable (the panel can\n"
    "  show any of them, secrets too)\n"
    "  a REXX button: the file it runs, or why run does not run it\n"
    "  a reference that alone expands to more than 64 KiB, and the one from which\n"
    "  a panel's references spend run's budget of 16 MiB (it leaves the rest as\n"
    "  written)\n"
    "  a carriage return not followed by a line feed (a file with such line ends\n"
    "  reads as one line), and a NUL byte in the name of a tag or an attribute\n"
    "References and entities are looked for only where run replaces them: the\n"
    "texts a panel shows, its title and any help. A word of a button's args that\n"
    "starts with % names a variable, which a --var or an element must give.\n"
    "\n"
    "  --var NAME=VALUE  count NAME as a defined variable (repeatable)\n"
    "  --vars FILE       the same for each NAME='VALUE' line of FILE, as run\n"
    "                    writes them; empty lines and lines starting with '#'\n"
    "                    are skipped\n"
    "  --json            the panel runs with --json: any field name will do\n"
    "  --no-env          the panel runs with --no-env: the environment defines\n"
    "                    no name\n"
    "  --werror          let warnings count as errors for the exit status\n"
    "%s"
    "  -h, --help        show this help\n"
    "\n"
    "Messages show control bytes as \\xNN.\n"
    "\n"
    "Exit status: 0 no errors, 1 at least one error, 2 the check could not be\n"
    "done: a wrong command line, a file that cannot be opened or read to its\n"
    "end, memory running out, or output that cannot be written.\n";

struct LintOptions {
  VariableOptions variables;
  bool warningsAreErrors = false;
  bool json = false;
  bool useEnvironment = true;
  ReadLimitOptions limits;
  bool help = false;
  std::vector<std::string> files;
};

// The options, or nothing after reporting what is wrong.
std::optional<LintOptions> parseOptions(const std::vector<std::string>& arguments) {
  LintOptions options;
  CommandLine line("lint");
  line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
        return options.variables.take(words, i, problem) || options.limits.take(words, i, problem);
      })
      .flag("--werror", &options.warningsAreErrors)
      .flag("--json", &options.json)
      .flag({"--no-env"}, [&] { options.useEnvironment = false; });
  if (!line.parse(arguments, &options.files, &options.help))
    return std::nullopt;
  if (options.help)
    return options;
  if (options.files.empty()) {
    reportError("lint", "no FILE given (see 'scrpanel lint --help')");
    return std::nullopt;
  }
  return options;
}

// As restoring a panel does: a named element whose name has no value yet
// gives it its text.
void addFieldDefaults(const PanelReading& reading, VariableMap* variables) {
  // Added in key order: the map keeps its entries sorted, and adding in
  // file order would shift the block at every name.
  std::vector<std::pair<IString, IString>> defaults;
  for (const PlacedElement& placed : reading.elements()) {
    IString name;
    if (placed.element->isEndingElement() ||
        !placed.element->attributeExists(IString("name"), &name, 0))
      continue;
    defaults.emplace_back(std::move(name), placed.element->text());
  }
  // The first element of a name gives it its text.
  std::stable_sort(defaults.begin(), defaults.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    if (i > 0 && defaults[i].first.compare(defaults[i - 1].first) == 0)
      continue;
    VariableMap::Cursor cursor(*variables);
    if (!variables->locateElementWithKey(defaults[i].first, cursor))
      variables->add(XVariable(defaults[i].first, defaults[i].second));
  }
}

bool inFileOrder(const Diagnostic& a, const Diagnostic& b) {
  return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
}

void deleteAll(ElementSequence& elements) {
  XElement** const all = elements.begin();
  const std::size_t count = elements.numberOfElements();
  for (std::size_t i = 0; i < count; ++i) {
    prefetchElements(i, count, [all](std::size_t at) { return all[at]; });
    delete all[i];
  }
  elements.removeAll();
}

} // namespace

int lintCommand(const std::vector<std::string>& arguments) {
  std::optional<LintOptions> options = parseOptions(arguments);
  if (!options)
    return exitUsage;
  if (options->help) {
    printHelp(usageText);
    return exitSuccess;
  }

  // Labels are measured in the columns a terminal of this locale gives
  // them, as run and preview measure them.
  setUtf8Text(localeIsUtf8());
  // As run --no-env sets the environment aside before anything is resolved:
  // else the labels would be measured, and the references expanded, with
  // values that the panel never shows.
  if (!options->useEnvironment)
    ::clearenv();
  bool unreadable = false;
  bool failed = false;
  // The reason the first write to standard output failed: a stream that
  // failed once tells nothing more.
  int writeError = 0;
  auto emit = [&writeError](const std::string& text) {
    errno = 0;
    if (!std::cout.write(text.data(), static_cast<std::streamsize>(text.size())) && writeError == 0)
      writeError = errno;
  };
  for (const std::string& file : options->files) {
    PanelInput input;
    if (std::string problem = input.openOperand(file); !problem.empty()) {
      reportError("lint", problem);
      unreadable = true;
      continue;
    }
    VariableMap variables;
    ElementSequence elements;
    PanelChecker checker(options->variables, options->useEnvironment);
    PanelReading& reading = checker;
    // Panel files spend more than 32 bytes on most elements; room reserved
    // for more is not touched, so costs no memory.
    if (struct stat status{}; ::fstat(input.descriptor(), &status) == 0 && S_ISREG(status.st_mode))
      reading.expectElements(static_cast<std::size_t>(status.st_size) / 32);
    ReadResult result;
    try {
      result = input.read(&elements, &variables, ReadExtent::wholeFile, &reading, options->limits);
    } catch (...) {
      deleteAll(elements);
      throw;
    }
    const std::string readProblem = input.problem(result, options->limits);
    // Labels are as wide as their text shows, and references as large as
    // they expand to: with the values given, and those the fields start with.
    // Without a reference in the panel no default is ever looked up; a value
    // given still replaces a field's default, which is then not judged.
    VariableMap shown;
    if (readProblem.empty()) {
      options->variables.fill(&shown);
      if (checker.hasReferences()) {
        addFieldDefaults(reading, &shown);
        checker.checkExpansions(&shown);
      }
    }
    // The reader's findings, in file order, merged with the rules' as
    // those come, the reader's first at a place that both have; written a
    // block at a time: a report can be larger than the file.
    const std::vector<Diagnostic> findings = checker.finish();
    std::size_t nextFinding = 0;
    std::string report;
    constexpr std::size_t block = std::size_t(64) << 10;
    report.reserve(block + 4096);
    const std::string shownName = visibleText(input.name());
    auto write = [&](const Diagnostic& diagnostic) {
      const bool error = diagnostic.severity == Severity::error;
      failed = failed || error || options->warningsAreErrors;
      appendShownFinding(&report, shownName, diagnostic);
      if (report.size() >= block) {
        emit(report);
        report.clear();
      }
    };
    // Judging half a file against the panel rules would only mislead.
    if (readProblem.empty()) {
      RuleOptions rules;
      rules.shellNames = !options->json;
      rules.variables = &shown;
      rules.panelFile = input.procedureBase();
      rules.panelIdentity = identityOf(input.descriptor());
      checkPanelRules(reading, rules, [&](std::vector<RuleFinding>& judged) {
        for (RuleFinding& finding : judged) {
          checker.explain(&finding);
          while (nextFinding < findings.size() && !inFileOrder(finding, findings[nextFinding]))
            write(findings[nextFinding++]);
          write(finding);
        }
      });
    }
    while (nextFinding < findings.size())
      write(findings[nextFinding++]);
    deleteAll(elements);
    emit(report);
    if (!readProblem.empty()) {
      reportError("lint", readProblem);
      unreadable = true;
    }
  }
  errno = 0;
  if (!std::cout.flush()) {
    if (writeError == 0)
      writeError = errno;
    reportError("lint", "cannot write standard output" +
                            (writeError ? ": " + std::string(std::strerror(writeError)) : ""));
    return exitUsage;
  }
  if (unreadable)
    return exitUsage;
  return failed ? exitFailure : exitSuccess;
}

} // namespace scrpanel::tools
