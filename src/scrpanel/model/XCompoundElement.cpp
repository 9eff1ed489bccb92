#include "scrpanel/model/XCompoundElement.h"

#include <cassert>

XCompoundElement::XCompoundElement(XElement* source) { copyElementInfo(source); }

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
