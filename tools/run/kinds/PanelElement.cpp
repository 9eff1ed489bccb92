// SPDX-License-Identifier: MIT
#include "run/kinds/PanelElement.h"

namespace scrpanel::tools::run {

// Substitutes the panel's variables into the title on each call; without the attribute the result
// is empty.
std::string PanelElement::title() {
  std::optional<std::string> title = attributeOf(this, "title");
  return title ? substituted(IString(*title), variables) : std::string();
}

} // namespace scrpanel::tools::run
