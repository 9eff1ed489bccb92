// SPDX-License-Identifier: MIT
// A host in miniature: builds an element, binds it to a variable and reads
// the global map, all through the installed headers and library. It prints
// the version it was compiled against, for the install test to compare.
#include <scrpanel/scrpanel.h>

#include <iostream>

static_assert(SCRPANEL_VERSION == SCRPANEL_VERSION_MAJOR * 10000 + SCRPANEL_VERSION_MINOR * 100 +
                                      SCRPANEL_VERSION_PATCH,
              "SCRPANEL_VERSION is MAJOR, MINOR and PATCH in one number");

int main() {
  VariableMap variables;
  XElement entry(&variables);
  entry.setName("entry");
  entry.addOrReplaceAttribute("Name", "street");
  entry.setText("Main Street 1");
  entry.saveCurrentValue();

  if (!variables.find("street"))
    return 1;
  IString shown("%street%");
  processSymbols(&shown, &variables);
  if (shown != "Main Street 1")
    return 1;
  std::cout << SCRPANEL_VERSION_STRING << ' ' << SCRPANEL_VERSION << '\n';
  return 0;
}
