// SPDX-License-Identifier: MIT
// scrpanel lint: reads panel files the way the library reads them and
// reports, one "file:line:column: error|warning: message" line each, what
// the reader takes without a word but the author most likely did not mean.
#include "CommandSupport.h"
#include "Commands.h"
#include "PanelRules.h"
#include "VariableOptions.h"
#include "lint/PanelChecker.h"

#include "scrpanel/markup/ReaderInternal.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>

namespace scrpanel::tools {

namespace {

constexpr const char* usageText =
    "usage: scrpanel lint [--var NAME=VALUE]... [--vars FILE]... [--json] [--werror] FILE...\n"
    "\n"
    "Reads each panel file FILE (or FILE.SCR when FILE does not open) as the\n"
    "library reads it and reports what the reader accepts silently, one line\n"
    "each, as FILE:LINE:COLUMN: error|warning: MESSAGE (columns count bytes).\n"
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
    "Warnings:\n"
    "  a tag or an attribute that the panel vocabulary lacks\n"
    "  elements drawn over each other, entries or buttons that share a name\n"
    "  text before the first tag (dropped)\n"
    "  a tag without a name (dropped with the text after it)\n"
    "  an attribute given twice in one tag (the later value wins)\n"
    "  a quoted value without its closing quote\n"
    "  &name; or &name. that is not an entity (it stays as written)\n"
    "  a '%' without a partner (it stays as written)\n"
    "  a %name% reference that nothing defines: no --var or --vars, no element\n"
    "  whose name attribute binds it, no environment variable NAME (in upper\n"
    "  case); it would show as (not_defined)\n"
    "Element texts and attribute values are both checked for %name% and &name;.\n"
    "\n"
    "  --var NAME=VALUE  count NAME as a defined variable (repeatable)\n"
    "  --vars FILE       the same for each NAME=VALUE line of FILE; empty lines\n"
    "                    and lines starting with '#' are skipped\n"
    "  --json            the panel runs with --json: any field name will do\n"
    "  --werror          let warnings count as errors for the exit status\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 no errors, 1 at least one error, 2 a wrong command line, a\n"
    "file that cannot be opened or read, or output that cannot be written.\n";

struct LintOptions {
  VariableOptions variables;
  bool warningsAreErrors = false;
  bool json = false;
  bool help = false;
  std::vector<std::string> files;
};

// The options, or nothing after reporting what is wrong.
std::optional<LintOptions> parseOptions(const std::vector<std::string>& arguments) {
  LintOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      options.files.push_back(word);
      continue;
    }
    std::string problem;
    if (options.variables.take(arguments, &i, &problem)) {
      if (!problem.empty()) {
        reportError("lint", problem);
        return std::nullopt;
      }
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      options.help = true;
      return options;
    } else if (word == "--werror") {
      options.warningsAreErrors = true;
    } else if (word == "--json") {
      options.json = true;
    } else {
      reportError("lint", "unknown option '" + word + "' (see 'scrpanel lint --help')");
      return std::nullopt;
    }
  }
  if (options.files.empty()) {
    reportError("lint", "no FILE given (usage: scrpanel lint [--var NAME=VALUE]... "
                        "[--vars FILE]... [--json] [--werror] FILE...)");
    return std::nullopt;
  }
  return options;
}

// As restoring a panel does: a named element whose name has no value yet
// gives it its text.
void addFieldDefaults(const PanelReading& reading, VariableMap* variables) {
  for (const PlacedElement& placed : reading.elements()) {
    IString name;
    if (placed.element->isEndingElement() ||
        !placed.element->attributeExists(IString("name"), &name, 0))
      continue;
    VariableMap::Cursor cursor(*variables);
    if (!variables->locateElementWithKey(name, cursor))
      variables->add(XVariable(name, placed.element->text()));
  }
}

void deleteAll(ElementSequence& elements) {
  for (XElement* element : elements)
    delete element;
  elements.removeAll();
}

} // namespace

int lintCommand(const std::vector<std::string>& arguments) {
  std::optional<LintOptions> options = parseOptions(arguments);
  if (!options)
    return exitUsage;
  if (options->help) {
    std::cout << usageText;
    return exitSuccess;
  }

  bool unreadable = false;
  bool failed = false;
  for (const std::string& file : options->files) {
    if (std::string problem = panelFileProblem(file); !problem.empty()) {
      reportError("lint", "cannot open " + problem);
      unreadable = true;
      continue;
    }
    VariableMap variables;
    ElementSequence elements;
    PanelChecker checker(options->variables);
    PanelReading reading(&checker);
    detail::ReadOutcome outcome;
    try {
      outcome = detail::readPanelFile(IString(file), &elements, &variables,
                                      detail::ReadExtent::wholeFile, &reading);
    } catch (...) {
      deleteAll(elements);
      throw;
    }
    if (!outcome.opened) { // gone since the check
      deleteAll(elements);
      reportError("lint", "cannot open " + file + ": " + std::strerror(outcome.openError));
      unreadable = true;
      continue;
    }
    std::vector<Diagnostic> findings = checker.finish();
    {
      // Labels are as wide as their text shows: with the values given, and
      // those the fields start with.
      VariableMap shown;
      options->variables.fill(&shown);
      addFieldDefaults(reading, &shown);
      RuleOptions rules;
      rules.shellNames = !options->json;
      rules.variables = &shown;
      rules.panelFile = outcome.openedName.toStdString();
      std::vector<RuleFinding> judged = checkPanelRules(reading, rules);
      findings.insert(findings.end(), std::make_move_iterator(judged.begin()),
                      std::make_move_iterator(judged.end()));
    }
    deleteAll(elements);
    std::stable_sort(
        findings.begin(), findings.end(), [](const Diagnostic& a, const Diagnostic& b) {
          return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
    const std::string shownName = outcome.openedName.toStdString();
    for (const Diagnostic& diagnostic : findings) {
      const bool error = diagnostic.severity == Severity::error;
      failed = failed || error || options->warningsAreErrors;
      std::cout << formatFinding(shownName, diagnostic) << '\n';
    }
    if (outcome.readError) {
      reportError("lint", "cannot read " + shownName + ": " + std::strerror(outcome.readError));
      unreadable = true;
    }
  }
  if (!std::cout.flush()) {
    reportError("lint", "cannot write standard output");
    return exitUsage;
  }
  if (unreadable)
    return exitUsage;
  return failed ? exitFailure : exitSuccess;
}

} // namespace scrpanel::tools
