// SPDX-License-Identifier: MIT
#include "scrpanel/model/XAttribute.h"

#include <utility>

// Never rename an attribute while a map holds it: the map is ordered by this name.
void XAttribute::setAttributeName(IString name) {
  attributeName = std::move(name.lowerCase());
}

void XAttribute::addToAttributeValue(IString text) {
  // One reservation covers both appends, the blank and the text.
  attributeText.reserve(attributeText.length() + 1 + text.length());
  attributeText += ' ';
  attributeText += text;
}

void XAttribute::clearValues() noexcept {
  attributeName = IString();
  attributeText = IString();
}
