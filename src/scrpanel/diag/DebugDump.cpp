// SPDX-License-Identifier: MIT
// The debug dump: elements and trees written as tag-shaped text. Nesting
// shows only through the order of the lines; nothing is escaped.
#include "scrpanel/diag/DebugDump.h"
#include "scrpanel/model/XCompoundElement.h"

#include <fstream>
#include <ostream>
#include <sstream>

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

namespace {

// The designed operations write to an output file stream. One that writes
// into the buffer of another stream lets them write anywhere, through the
// element's own virtual operation.
template <typename Write> void throughFileStream(std::ostream& output, Write write) {
  // The stream's sentry may leave one that is only at its end without
  // failbit, looking as if the dump went well.
  if (!output.good()) {
    output.setstate(std::ios::failbit);
    return;
  }
  std::ostream::sentry ready(output);
  if (!ready)
    return;
  std::ofstream redirected;
  static_cast<std::ios&>(redirected).rdbuf(output.rdbuf());
  write(&redirected);
  if (!redirected)
    output.setstate(std::ios::badbit);
}

} // namespace

namespace scrpanel {

void writeDebugInfo(XElement& element, std::ostream& output) {
  throughFileStream(output, [&](std::ofstream* stream) { element.writeDebugInfo(stream); });
}

void writeDebugInfo(XAttribute& attribute, std::ostream& output) {
  throughFileStream(output, [&](std::ofstream* stream) { attribute.writeDebugInfo(stream); });
}

void writeDebugInfo(const ElementSequence& elements, std::ostream& output) {
  throughFileStream(output, [&](std::ofstream* stream) {
    for (XElement* element : elements)
      if (element)
        element->writeDebugInfo(stream);
  });
}

std::string debugInfoText(XElement& element) {
  std::ostringstream text;
  writeDebugInfo(element, text);
  return text.str();
}

std::string debugInfoText(const ElementSequence& elements) {
  std::ostringstream text;
  writeDebugInfo(elements, text);
  return text.str();
}

} // namespace scrpanel
