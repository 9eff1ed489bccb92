// SPDX-License-Identifier: MIT
#include "scrpanel/model/XVariable.h"

#include <utility>

XVariable::XVariable(IString name, IString value)
    : variableName(std::move(name)), variableValue(value), previousValue(std::move(value)) {}

XVariable& XVariable::undo() noexcept {
  std::swap(variableValue, previousValue);
  return *this;
}

int XVariable::isValid(IString, int) const {
  return 1;
}

XVariable& XVariable::setHasChanged(int changed) noexcept {
  changedFlag = changed;
  return *this;
}

VariableMap variableMap(100);

namespace {

// Constructed after the map and so destroyed before it: the map is emptied,
// then destructed, when the library is unloaded.
struct EmptiedAtUnload {
  ~EmptiedAtUnload() { variableMap.removeAll(); }
} emptiedAtUnload;

} // namespace
