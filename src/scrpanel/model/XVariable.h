// SPDX-License-Identifier: MIT
// XVariable: a named string value with a one-step undo and a change flag
// that belongs to the host; VariableMap: a panel's variables by exact,
// case-sensitive name.
#ifndef SCRPANEL_MODEL_XVARIABLE_H
#define SCRPANEL_MODEL_XVARIABLE_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IGMap.h"
#include "scrpanel/platform/IString.h"

class SCRPANEL_API XVariable {
public:
  // Empty name, value and previous value; the change flag 0.
  XVariable() = default;
  // The value becomes the previous value too; the change flag 0.
  XVariable(IString name, IString value);

  // Replaces the value; the previous value stays.
  void setValue(IString value) { variableValue = std::move(value); }
  IString value() const { return variableValue; }
  // The name as stored: the variable's key in a map.
  const IString& name() const noexcept { return variableName; }
  // Exchanges value and previous value: a second undo undoes the first.
  XVariable& undo() noexcept;
  // Never call this on a variable held in a map: the map's order would break.
  void setVariableName(IString name) { variableName = std::move(name); }
  // Ignores both arguments and returns 1.
  int isValid(IString value, int reason) const;
  // The flag is stored and returned unchanged; the library never sets it.
  XVariable& setHasChanged(int changed) noexcept;
  int hasChanged() const noexcept { return changedFlag; }

private:
  template <typename Element, typename Key> friend class KeyOpsVariableMap;

  IString variableName;
  IString variableValue;
  IString previousValue;
  int changedFlag = 0;
};

// Keys of a VariableMap: a variable's name, ordered byte by byte.
template <typename Element, typename Key> class KeyOpsVariableMap {
public:
  static const Key& key(const Element& variable) noexcept { return variable.variableName; }
  static int compareKeys(const Key& a, const Key& b) noexcept { return a.compare(b); }
};

// Like every IGMap it keeps its variables in one block: a pointer or
// reference to a variable in it (from find, elementAt or a walk) stays valid
// only until the next add or remove on that map, which may move them all.
// The library adds to a map in saveCurrentValue, restoreCurrentValue and
// callRexx, so look a variable up again after those.
using VariableMap = IGMap<XVariable, IString, KeyOpsVariableMap<XVariable, IString>>;

// One process-wide map for hosts that want a single one. It lives from the
// loading of the library to its unloading; the library never uses it itself.
extern SCRPANEL_API VariableMap variableMap;

#endif
