// SPDX-License-Identifier: MIT
#include "scrpanel/model/XElement.h"

#include "scrpanel/platform/BlockPool.h"

void* XElement::operator new(std::size_t size) {
  return scrpanel::allocateBlock(size);
}

// The block pool tells its slots from heap blocks by their address, so an
// element made with ::new comes back to the heap here.
void XElement::operator delete(void* block, std::size_t) noexcept {
  scrpanel::releaseBlock(block);
}

// Without these, a kind aligned beyond the blocks' 16 bytes would still come
// through the operator new above: C++ falls back to it, alignment dropped.
void* XElement::operator new(std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}

// The unsized form: compilers without sized deallocation (clang by default)
// do not declare the sized one.
void XElement::operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  ::operator delete(block, alignment);
}

void XElement::setName(IString name) {
  elementName = std::move(name);
}

void XElement::addText(IString text) {
  if (elementText.length() == 0) {
    elementText = std::move(text); // the first part, mostly the only one
    return;
  }
  elementText += ' ';
  elementText += text;
}

int XElement::setFocus() {
  return 0;
}
int XElement::setDefault() {
  return 0;
}

int XElement::attributeExists(IString name, IString* value, unsigned long) {
  const XAttribute* attribute = attributes.find(name);
  if (!attribute)
    return 0;
  if (value) // without a place for the value, only whether it is there
    *value = attribute->attributeValue();
  return 1;
}

int XElement::attributeExists(IString name, unsigned long) {
  return attributes.containsElementWithKey(name);
}

int XElement::addOrReplaceAttribute(XAttribute* attribute) {
  // Moving the attribute in and then clearing it is the same as storing a
  // copy and clearing the original, without copying the two strings.
  XAttribute* stored = attributes.find(attribute->name());
  if (stored == attribute)
    return 1; // one of this element's own, found and stored again: clearing it would lose it
  if (stored)
    *stored = std::move(*attribute);
  else
    attributes.add(std::move(*attribute));
  attribute->clearValues();
  return 1;
}

int XElement::addOrReplaceAttribute(XAttribute attribute) {
  return addOrReplaceAttribute(&attribute);
}

int XElement::addOrReplaceAttribute(IString name, IString value) {
  return attributes.add(XAttribute(std::move(name), std::move(value)));
}

int XElement::removeAttribute(IString name) {
  return attributes.removeElementWithKey(name);
}

void XElement::copyAttributes(AttributeMap* source) {
  for (const XAttribute& attribute : *source)
    addOrReplaceAttribute(attribute);
}

void XElement::copyElementInfo(XElement* source) {
  setName(source->name());
  setText(source->text());
  setIsEndingElement(source->isEndingElement());
  copyAttributes(source->allAttributes());
  setVariableMap(source->variableMap());
}

void XElement::clearAllData() {
  attributes.removeAll();
  elementName = IString();
  elementText = IString();
  endingFlag = 0;
  startRow = 0;
  startColumn = 0;
}
