// SPDX-License-Identifier: MIT
// Construction and the child list of a compound element. What each
// operation does with the children lives with the behaviour it belongs to
// (values, windows, event routing, the debug dump).
#include "scrpanel/model/XCompoundElement.h"

#include <cassert>

XCompoundElement::XCompoundElement(XElement* source) {
  assert(source && "XCompoundElement: null source element");
  copyElementInfo(source);
}

XCompoundElement::~XCompoundElement() = default;

void XCompoundElement::addElement(XElement* element) {
  assert(element && "XCompoundElement::addElement: null child");
  children.add(element);
}

XElement* XCompoundElement::childOwning(unsigned long windowId) {
  for (XElement* child : children)
    if (child->containsWindowId(windowId))
      return child;
  return nullptr;
}
