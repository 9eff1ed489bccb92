// SPDX-License-Identifier: MIT
// The reader on arbitrary bytes as a file: it must not crash or leak, every
// element it appends has a name, attribute names are stored in lower case,
// and quickParse yields a prefix of what parseSgmlFile yields. Two rewritings
// of the bytes must read the same: every bare line feed preceded by a
// carriage return (it belongs to the line end), and a comment line put in
// after every line but the last (comment lines add nothing, also inside a
// tag or a text, and the last line is left alone because the end of the
// file finishes it differently).
#include "scrpanel/markup/Reader.h"
#include "support/FuzzInput.h"

#include <cctype>
#include <string>

namespace {

void deleteAll(ElementSequence& elements) {
  for (XElement* element : elements)
    delete element;
}

std::string withCarriageReturns(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
      bytes += '\r';
    bytes += static_cast<char>(data[i]);
  }
  return bytes;
}

std::string withCommentLines(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    bytes += static_cast<char>(data[i]);
    if (data[i] == '\n' && i + 1 < size)
      bytes += "  .* <not a tag>\n";
  }
  return bytes;
}

void checkSameAsRead(ElementSequence& expected, const std::string& bytes) {
  scrpanel::fuzz::MemoryFile file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size());
  VariableMap variables;
  ElementSequence elements;
  parseSgmlFile(file.path().c_str(), &elements, &variables);
  SCRPANEL_FUZZ_CHECK(elements.numberOfElements() == expected.numberOfElements());
  for (unsigned long i = 1; i <= elements.numberOfElements(); ++i) {
    XElement* element = elements.elementAtPosition(i);
    XElement* original = expected.elementAtPosition(i);
    SCRPANEL_FUZZ_CHECK(element->name() == original->name());
    SCRPANEL_FUZZ_CHECK(element->text() == original->text());
    SCRPANEL_FUZZ_CHECK(element->isEndingElement() == original->isEndingElement());
    AttributeMap* attributes = element->allAttributes();
    AttributeMap* originals = original->allAttributes();
    SCRPANEL_FUZZ_CHECK(attributes->numberOfElements() == originals->numberOfElements());
    auto other = originals->begin();
    for (const XAttribute& attribute : *attributes) {
      SCRPANEL_FUZZ_CHECK(attribute.name() == other->name());
      SCRPANEL_FUZZ_CHECK(attribute.attributeValue() == other->attributeValue());
      ++other;
    }
  }
  deleteAll(elements);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scrpanel::fuzz::MemoryFile file(data, size);
  VariableMap variables;
  ElementSequence whole, first;
  parseSgmlFile(file.path().c_str(), &whole, &variables);
  quickParse(file.path().c_str(), &first, &variables);

  SCRPANEL_FUZZ_CHECK(first.numberOfElements() <= whole.numberOfElements());
  for (unsigned long i = 1; i <= whole.numberOfElements(); ++i) {
    XElement* element = whole.elementAtPosition(i);
    SCRPANEL_FUZZ_CHECK(element->name().length() > 0);
    SCRPANEL_FUZZ_CHECK(element->variableMap() == &variables);
    for (const XAttribute& attribute : *element->allAttributes())
      for (char c : attribute.name().view())
        SCRPANEL_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    if (i <= first.numberOfElements()) {
      XElement* early = first.elementAtPosition(i);
      SCRPANEL_FUZZ_CHECK(early->name() == element->name());
      SCRPANEL_FUZZ_CHECK(early->text() == element->text());
      SCRPANEL_FUZZ_CHECK(early->isEndingElement() == element->isEndingElement());
    }
  }
  SCRPANEL_FUZZ_CHECK(variables.numberOfElements() == 0); // the reader never touches the map
  checkSameAsRead(whole, withCarriageReturns(data, size));
  checkSameAsRead(whole, withCommentLines(data, size));
  deleteAll(whole);
  deleteAll(first);
  return 0;
}
