// SPDX-License-Identifier: MIT
// `group`, and any unknown tag that encloses other elements: it holds them,
// so that enabling or disabling it reaches them all. It binds no value of its
// own: save, restore and reset reach its children only, so a group's or a
// panel's `name` never turns into a variable that restore would first save
// the fields into. A text it carries is shown as a label.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_GROUPELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_GROUPELEMENT_H

#include "run/kinds/HostElement.h"
#include "scrpanel/model/XCompoundElement.h"

namespace scrpanel::tools::run {

class GroupElement : public XCompoundElement, public HostElement {
public:
  explicit GroupElement(XElement* source);
  unsigned long cellWidth() override;
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool ownsWindow(const IWindow* window) const override;
  int saveCurrentValue() override;
  int restoreCurrentValue() override;
  int resetCurrentValue() override;
  void enable(int flag) override;
  void disable() override;
};

} // namespace scrpanel::tools::run

#endif
