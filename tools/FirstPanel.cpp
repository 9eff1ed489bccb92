// SPDX-License-Identifier: MIT
#include "FirstPanel.h"

#include <iostream>
#include <string>

namespace scrpanel::tools {

namespace {

// What one read of the first panel may append: its elements, each with a
// closing element, and the panel's own two.
constexpr unsigned long mostReadElements = 2 * mostPanelElements + 2;

// Where lint reports a panel of too many elements: at its opening tag. A
// reading that stopped before any panel opened is told at the top of the
// file, as lint tells a file without a panel.
RuleFinding tooManyElements(const PanelReading& reading) {
  for (const PlacedElement& placed : reading.elements())
    if (!placed.ending && reading.kindOf(placed) == TagKind::panel)
      return {placed.at, Severity::error,
              "the panel has more than " + std::to_string(mostPanelElements) + " elements"};
  return {{1, 1},
          Severity::error,
          "the file holds more than " + std::to_string(mostReadElements) +
              " elements and no panel among them"};
}

} // namespace

bool FirstPanel::read(std::string_view command, const PanelInput& input, VariableMap* variables,
                      const ReadLimitOptions& limits, bool shellNames) {
  // A panel of more elements than run can route stops the reading, rather
  // than a million nested tags being read only to be refused.
  ReadOptions options;
  options.extent = ReadExtent::firstPanel;
  options.limits = limits.limits();
  options.limits.elements = mostReadElements;
  options.observer = &reading_;
  const ReadResult result = readPanelDescriptor(input.descriptor(), &elements_, variables, options);
  tree_ = std::make_unique<PanelTree>(&elements_); // owns what was read, whatever happened
  const std::string prefix = "scrpanel " + std::string(command) + ": ";
  if (result.outcome == ReadOutcome::tooManyElements) {
    std::cerr << prefix + formatFinding(input.name(), tooManyElements(reading_)) + "\n"
              << std::flush;
    return false;
  }
  if (std::string problem = input.problem(result, limits); !problem.empty()) {
    reportError(command, problem);
    return false;
  }
  RuleOptions rules;
  rules.shellNames = shellNames;
  rules.firstPanelOnly = true;
  rules.warnings = false;
  rules.variables = variables;
  const std::vector<RuleFinding> findings = checkPanelRules(reading_, rules);
  if (!hasErrors(findings))
    return true;
  std::string lines;
  for (const RuleFinding& finding : findings)
    if (finding.severity == Severity::error)
      lines += prefix + formatFinding(input.name(), finding) + "\n";
  std::cerr << lines << std::flush;
  return false;
}

} // namespace scrpanel::tools
