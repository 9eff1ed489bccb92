// SPDX-License-Identifier: MIT
#include "run/kinds/HostElement.h"

#include "TextUnits.h"

#include "scrpanel/markup/Symbols.h"

namespace scrpanel::tools::run {

std::optional<std::string> attributeOf(XElement* element, const char* name) {
  IString value;
  // Absent and empty stay distinct, so callers can test a bare flag such as `multiple` with
  // has_value().
  if (!element->attributeExists(IString(name), &value, 0))
    return std::nullopt;
  return value.toStdString();
}

namespace {

// Not owned here: whoever shares a budget must keep it alive until another one, or null, replaces
// it.
SymbolBudget* sharedBudget = nullptr;

} // namespace

void shareSubstitutionBudget(SymbolBudget* budget) noexcept {
  sharedBudget = budget;
}

std::string substituted(const IString& text, VariableMap* variables) {
  // Symbols are resolved in a copy, so the caller's text keeps its references and can be resolved
  // again when variables change. Without a map, an empty one stands in.
  IString copy = text;
  VariableMap none(0);
  processSymbols(&copy, variables ? variables : &none, sharedBudget);
  return copy.toStdString();
}

std::string described(XElement* element) {
  std::string what = element->name().toStdString();
  if (std::optional<std::string> name = attributeOf(element, "name"))
    what += " '" + *name + "'";
  return what;
}

long wholeNumberOf(XElement* element, const char* attribute, long highest) {
  std::optional<std::string> text = attributeOf(element, attribute);
  if (!text)
    return -1;
  // Text that is no whole number and a number above `highest` end in the same error: with 1000 as
  // the limit, "1001" throws.
  const std::optional<long> value = wholeNumber(*text);
  if (!value || *value > highest)
    throw PanelError(described(element) + ": " + attribute + " '" + *text +
                     "' is not a whole number from 0 to " + std::to_string(highest));
  return *value;
}

void HostElement::focusSpan(const IMultiCellCanvas::Cell&, unsigned long* first,
                            unsigned long* last) {
  *first = *last = 0;
}

} // namespace scrpanel::tools::run
