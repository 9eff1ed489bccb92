#include "scrpanel/model/XAttribute.h"

#include <utility>

XAttribute::XAttribute(IString name) : attributeName(std::move(name.lowerCase())) {}

XAttribute::XAttribute(IString name, IString value)
    : attributeName(std::move(name.lowerCase())), attributeText(std::move(value)) {}

void XAttribute::setAttributeName(IString name) { attributeName = std::move(name.lowerCase()); }

void XAttribute::addToAttributeValue(IString text) {
  attributeText.reserve(attributeText.length() + 1 + text.length());
  attributeText += ' ';
  attributeText += text;
}

void XAttribute::clearValues() noexcept {
  attributeName = IString();
  attributeText = IString();
}
