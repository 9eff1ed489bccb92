// SPDX-License-Identifier: MIT
#include "support/XmlRendering.h"

#include "scrpanel/markup/Reader.h"

#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace scrpanel::bench {

namespace {

// How each element of the flat sequence is written.
enum class Shape : unsigned char {
  selfClosed, // a begin element nothing closes
  open,       // a begin element closed by a later closing element
  closing,    // a closing element that closes an open one
  textOnly,   // a closing element that closes nothing: only its text stays
};

// Pairs closing elements with open begin elements the way nested tags pair:
// a closing element closes the latest still open begin element of its name,
// and whatever was opened after that one is self-closed, so the XML nests
// properly whatever order the tags came in.
std::vector<Shape> shapesOf(ElementSequence& elements) {
  const std::size_t count = elements.numberOfElements();
  std::vector<Shape> shapes(count, Shape::selfClosed);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < count; ++i) {
    XElement* element = elements.elementAtPosition(i + 1);
    if (!element->isEndingElement()) {
      open.push_back(i);
      continue;
    }
    shapes[i] = Shape::textOnly;
    const IString name = element->name();
    for (std::size_t depth = open.size(); depth > 0; --depth) {
      std::size_t begin = open[depth - 1];
      if (elements.elementAtPosition(begin + 1)->name() == name) {
        shapes[begin] = Shape::open;
        shapes[i] = Shape::closing;
        open.resize(depth - 1); // those above it stay self-closed
        break;
      }
    }
  }
  return shapes;
}

void writeEscaped(std::ostream& out, std::string_view text, bool inAttribute) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
    case '&':
      escape = "&amp;";
      break;
    case '<':
      escape = "&lt;";
      break;
    case '>':
      escape = "&gt;";
      break;
    case '"':
      escape = inAttribute ? "&quot;" : nullptr;
      break;
    default:
      break;
    }
    if (!escape)
      continue;
    out.write(text.data() + plain, static_cast<std::streamsize>(i - plain));
    out << escape;
    plain = i + 1;
  }
  out.write(text.data() + plain, static_cast<std::streamsize>(text.size() - plain));
}

void writeStartTag(std::ostream& out, XElement& element, bool selfClosed) {
  out << '<' << element.name().view();
  for (const XAttribute& attribute : *element.allAttributes()) {
    out << ' ' << attribute.name().view() << "=\"";
    writeEscaped(out, attribute.attributeValue().view(), true);
    out << '"';
  }
  out << (selfClosed ? "/>" : ">");
}

} // namespace

XmlRenderingFacts renderPanelsAsXml(const std::string& panelPath, std::ostream& output) {
  VariableMap variables;
  ElementSequence elements;
  parseSgmlFile(IString(panelPath), &elements, &variables);
  const std::vector<Shape> shapes = shapesOf(elements);

  XmlRenderingFacts facts;
  const std::streampos start = output.tellp();
  output << "<?xml version=\"1.0\"?>\n<panels>\n";
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    XElement& element = *elements.elementAtPosition(i + 1);
    switch (shapes[i]) {
    case Shape::selfClosed:
      writeStartTag(output, element, true);
      ++facts.selfClosed;
      break;
    case Shape::open:
      writeStartTag(output, element, false);
      break;
    case Shape::closing:
      output << "</" << element.name().view() << '>';
      break;
    case Shape::textOnly:
      break;
    }
    writeEscaped(output, element.text().view(), false);
    output << '\n';
    ++facts.elements;
  }
  output << "</panels>\n";
  const std::streampos end = output.tellp();
  if (start != std::streampos(-1) && end != std::streampos(-1))
    facts.bytes = static_cast<std::size_t>(end - start);
  for (XElement* element : elements)
    delete element;
  return facts;
}

XmlRenderingFacts writePanelsAsXml(const std::string& panelPath, const std::string& xmlPath) {
  std::ofstream output(xmlPath, std::ios::binary | std::ios::trunc);
  if (!output)
    throw std::runtime_error("cannot write " + xmlPath);
  XmlRenderingFacts facts = renderPanelsAsXml(panelPath, output);
  output.close();
  if (!output)
    throw std::runtime_error("cannot write " + xmlPath);
  return facts;
}

} // namespace scrpanel::bench
