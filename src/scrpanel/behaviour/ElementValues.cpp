// SPDX-License-Identifier: MIT
// Current values and their binding to variables, required fields, and
// doAction, for plain and compound elements.
//
// An element takes part in save, restore and reset when it has a `name`
// attribute and a variable map; without a map it is treated as unnamed.
#include "scrpanel/model/XCompoundElement.h"

namespace {

const IString nameAttribute("name");
const IString requiredAttribute("required");

// The variable bound to the element, or null when the map lacks it.
XVariable* boundVariable(VariableMap& map, const IString& name) {
  return map.find(name);
}

} // namespace

int XElement::getCurrentValue(IString* value) {
  *value = elementText;
  return 1;
}

int XElement::setCurrentValue(IString value) {
  elementText = std::move(value);
  return 1;
}

int XElement::saveCurrentValue() {
  IString name;
  if (!variables || !attributeExists(nameAttribute, &name, 0))
    return 1;
  IString value;
  getCurrentValue(&value);
  if (XVariable* variable = boundVariable(*variables, name))
    variable->setValue(value);
  else
    variables->add(XVariable(name, value));
  return 1;
}

int XElement::restoreCurrentValue() {
  IString name;
  if (!variables || !attributeExists(nameAttribute, &name, 0))
    return 1;
  if (XVariable* variable = boundVariable(*variables, name))
    setCurrentValue(variable->value());
  else
    saveCurrentValue(); // virtual: a compound saves its whole subtree here
  return 1;
}

int XElement::resetCurrentValue() {
  IString name;
  if (!variables || !attributeExists(nameAttribute, &name, 0))
    return 1;
  XElement::saveCurrentValue(); // this element alone, even on a compound
  if (XVariable* variable = boundVariable(*variables, name))
    setCurrentValue(variable->undo().value());
  return 1;
}

int XElement::hasBlankRequiredFields() {
  if (!attributeExists(requiredAttribute, 0))
    return 0;
  IString value;
  getCurrentValue(&value);
  return value.length() == 0 ? 1 : 0;
}

void XElement::doAction(unsigned long action, IString name, IString value) {
  IString own;
  if (!attributeExists(name, &own, 0) || own != value)
    return;
  if (action == XElement::enableAction)
    enable(1);
  else
    disable();
}

int XCompoundElement::saveCurrentValue() {
  XElement::saveCurrentValue();
  for (XElement* child : children)
    child->saveCurrentValue();
  return 1;
}

int XCompoundElement::restoreCurrentValue() {
  XElement::restoreCurrentValue();
  for (XElement* child : children)
    child->restoreCurrentValue();
  return 1;
}

int XCompoundElement::resetCurrentValue() {
  XElement::resetCurrentValue();
  for (XElement* child : children)
    child->resetCurrentValue();
  return 1;
}

int XCompoundElement::hasBlankRequiredFields() {
  int blank = XElement::hasBlankRequiredFields();
  for (auto child = children.begin(); !blank && child != children.end(); ++child)
    blank = (*child)->hasBlankRequiredFields();
  return blank;
}

void XCompoundElement::doAction(unsigned long action, IString name, IString value) {
  XElement::doAction(action, name, value);
  for (XElement* child : children)
    child->doAction(action, name, value);
}
