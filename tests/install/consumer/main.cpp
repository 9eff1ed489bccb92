// SPDX-License-Identifier: MIT
// A host in miniature: builds an element, binds it to a variable and reads
// the global map, all through the installed headers and library.
#include <scrpanel/scrpanel.h>

#include <iostream>

int main() {
  VariableMap variables;
  XElement entry(&variables);
  entry.setName("entry");
  entry.addOrReplaceAttribute("Name", "street");
  entry.setText("Main Street 1");
  entry.saveCurrentValue();

  VariableMap::Cursor cursor(variables);
  if (!variables.locateElementWithKey("street", cursor))
    return 1;
  IString shown("%street%");
  processSymbols(&shown, &variables);
  std::cout << shown << ' ' << variableMap.numberOfElements() << '\n';
  return shown == "Main Street 1" ? 0 : 1;
}
