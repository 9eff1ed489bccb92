// SPDX-License-Identifier: MIT
// The debug dump: elements and trees written as tag-shaped text. Nesting
// shows only through the order of the lines; nothing is escaped.
#include "scrpanel/model/XCompoundElement.h"

#include <fstream>

namespace {

void writeStartTag(std::ofstream* output, const IString& name, AttributeMap& attributes) {
  *output << '<' << name;
  for (XAttribute& attribute : attributes)
    attribute.writeDebugInfo(output);
  *output << '>' << std::endl;
}

// Dumps trim a copy of the text: writing a dump must not change the value
// the element later saves into its variable.
void writeText(std::ostream& out, const IString& text) {
  if (text.length() == 0)
    return;
  IString trimmed = text;
  out << trimmed.strip() << std::endl;
}

} // namespace

void XAttribute::writeDebugInfo(std::ofstream* output) {
  std::ostream& out = *output;
  out << std::endl << "     " << attributeName;
  if (attributeText.length() == 0)
    return;
  if (attributeText.indexOf(' '))
    out << " = \"" << attributeText << '"';
  else
    out << " = " << attributeText;
}

void XElement::writeDebugInfo(std::ofstream* output) {
  std::ostream& out = *output;
  if (endingFlag) {
    out << "</" << elementName << '>' << std::endl;
    return;
  }
  writeStartTag(output, elementName, attributes);
  writeText(out, elementText);
}

void XCompoundElement::writeDebugInfo(std::ofstream* output) {
  std::ostream& out = *output;
  if (endingFlag)
    return;
  writeStartTag(output, elementName, attributes);
  writeText(out, elementText);
  for (XElement* child : children)
    child->writeDebugInfo(output);
  out << "</" << elementName << '>' << std::endl;
}
