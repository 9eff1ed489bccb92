// SPDX-License-Identifier: MIT
// `panel`: the group of all the panel's elements; `title` is shown in its
// frame.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_PANELELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_PANELELEMENT_H

#include "run/kinds/GroupElement.h"

#include <string>

namespace scrpanel::tools::run {

class PanelElement : public GroupElement {
public:
  using GroupElement::GroupElement;
  // The `title` attribute, resolved.
  std::string title();
};

} // namespace scrpanel::tools::run

#endif
