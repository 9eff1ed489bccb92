// SPDX-License-Identifier: MIT
#include "run/kinds/GroupElement.h"

#include "TextUnits.h"
#include "run/kinds/TextElement.h"

#include <algorithm>

namespace scrpanel::tools::run {

GroupElement::GroupElement(XElement* source) : XCompoundElement(source) {}

unsigned long GroupElement::cellWidth() {
  // Measured after substitution, so the width follows the variables' current values rather than
  // the length of the text in the file.
  return textColumns(substituted(elementText, variables));
}

void GroupElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  paintLabel(painter, cell, y, x);
}

bool GroupElement::ownsWindow(const IWindow* window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// What the children return is dropped: the result is 1 even if one of them reports otherwise.
int GroupElement::saveCurrentValue() {
  for (XElement* child : children)
    child->saveCurrentValue();
  return 1;
}

int GroupElement::restoreCurrentValue() {
  for (XElement* child : children)
    child->restoreCurrentValue();
  return 1;
}

int GroupElement::resetCurrentValue() {
  for (XElement* child : children)
    child->resetCurrentValue();
  return 1;
}

// The base class acts on the elements; noteEnabled then brings isEnabled() into step, since
// HostElement keeps its own flag. Any nonzero flag enables.
void GroupElement::enable(int flag) {
  XCompoundElement::enable(flag);
  noteEnabled(flag != 0);
}

void GroupElement::disable() {
  XCompoundElement::disable();
  noteEnabled(false);
}

} // namespace scrpanel::tools::run
