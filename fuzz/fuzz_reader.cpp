// The reader on arbitrary bytes as a file: it must not crash or leak, every
// element it appends has a name, attribute names are stored in lower case,
// and quickParse yields a prefix of what parseSgmlFile yields.
#include "scrpanel/markup/Reader.h"
#include "support/FuzzInput.h"

#include <cctype>

namespace {

void deleteAll(ElementSequence& elements) {
  for (XElement* element : elements)
    delete element;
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
      for (char c : KeyOpsAttributeMap<XAttribute, IString>::key(attribute).view())
        SCRPANEL_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    if (i <= first.numberOfElements()) {
      XElement* early = first.elementAtPosition(i);
      SCRPANEL_FUZZ_CHECK(early->name() == element->name());
      SCRPANEL_FUZZ_CHECK(early->text() == element->text());
      SCRPANEL_FUZZ_CHECK(early->isEndingElement() == element->isEndingElement());
    }
  }
  SCRPANEL_FUZZ_CHECK(variables.numberOfElements() == 0); // the reader never touches the map
  deleteAll(whole);
  deleteAll(first);
  return 0;
}
