// SPDX-License-Identifier: MIT
// processTag on arbitrary tag insides: the name is one word (or empty),
// attribute names are lower case, and a second call keeps the first call's
// attributes unless it replaces them.
#include "scrpanel/markup/TagParser.h"
#include "support/FuzzInput.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IString inside(reinterpret_cast<const char*>(data), size);
  XElement element;
  processTag(inside, &element);

  IString name = element.name();
  SCRPANEL_FUZZ_CHECK(name.numWords() <= 1);
  SCRPANEL_FUZZ_CHECK(name.length() == 0 || name.numWords() == 1);
  for (const XAttribute& attribute : *element.allAttributes()) {
    const IString& key = attribute.name();
    SCRPANEL_FUZZ_CHECK(key.length() > 0);
    for (char c : key.view())
      SCRPANEL_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  }

  unsigned long before = element.allAttributes()->numberOfElements();
  int ending = element.isEndingElement();
  processTag(inside, &element);
  SCRPANEL_FUZZ_CHECK(element.allAttributes()->numberOfElements() == before);
  SCRPANEL_FUZZ_CHECK(element.isEndingElement() == ending);
  SCRPANEL_FUZZ_CHECK(element.name() == name);
  return 0;
}
