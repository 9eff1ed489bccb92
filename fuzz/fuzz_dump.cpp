// SPDX-License-Identifier: MIT
// The dump of a nested tree read from arbitrary bytes as a file: reading,
// nesting, dumping and deleting must not crash or leak; dumping changes no
// element's text, so a second dump writes the same bytes as the first; the
// tree's dump equals the dump of the flat sequence, as the nesting promises;
// and a dump that writes anything begins with a tag.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/model/PanelTree.h"
#include "scrpanel/model/XCompoundElement.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using scrpanel::PanelTree;
using scrpanel::fuzz::MemoryFile;

// Writes what `dump` writes into a fresh in-memory file and returns it.
template <typename Dump> std::string dumped(Dump dump) {
  MemoryFile file(nullptr, 0);
  {
    std::ofstream output(file.path(), std::ios::binary | std::ios::trunc);
    SCRPANEL_FUZZ_CHECK(output.is_open());
    dump(&output);
    output.flush();
    SCRPANEL_FUZZ_CHECK(output.good());
  }
  return file.contents();
}

// Every element reachable from the top level, compounds and their children,
// in dump order. An explicit stack: the fuzzer builds deep trees.
std::vector<XElement*> reachable(ElementSequence* top) {
  std::vector<XElement*> found;
  std::vector<XElement*> pending(top->begin(), top->end());
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    XElement* element = pending.back();
    pending.pop_back();
    found.push_back(element);
    if (auto* compound = dynamic_cast<XCompoundElement*>(element)) {
      ElementSequence* children = compound->allElements();
      pending.insert(pending.end(), std::make_reverse_iterator(children->end()),
                     std::make_reverse_iterator(children->begin()));
    }
  }
  return found;
}

std::vector<IString> textsOf(const std::vector<XElement*>& elements) {
  std::vector<IString> texts;
  texts.reserve(elements.size());
  for (XElement* element : elements)
    texts.push_back(element->text());
  return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile input(data, size);
  VariableMap variables;
  ElementSequence elements;
  parseSgmlFile(IString(input.path()), &elements, &variables);
  const unsigned long read = elements.numberOfElements();
  PanelTree tree(&elements);
  SCRPANEL_FUZZ_CHECK(elements.numberOfElements() == 0);
  SCRPANEL_FUZZ_CHECK(tree.readElements().numberOfElements() == read);

  const ElementSequence& flat = tree.readElements();
  std::vector<XElement*> flatElements(flat.begin(), flat.end());
  std::vector<XElement*> treeElements = reachable(tree.topLevel());
  const std::vector<IString> flatTexts = textsOf(flatElements);
  const std::vector<IString> treeTexts = textsOf(treeElements);

  {
    std::ofstream discard("/dev/null");
    tree.writeDebugInfo(&discard);
  }
  const std::string first = dumped([&](std::ofstream* out) { tree.writeDebugInfo(out); });
  const std::string second = dumped([&](std::ofstream* out) { tree.writeDebugInfo(out); });
  SCRPANEL_FUZZ_CHECK(first == second);
  SCRPANEL_FUZZ_CHECK(textsOf(flatElements) == flatTexts);
  SCRPANEL_FUZZ_CHECK(textsOf(treeElements) == treeTexts);

  const std::string ofFlat = dumped([&](std::ofstream* out) {
    for (XElement* element : flatElements)
      element->writeDebugInfo(out);
  });
  SCRPANEL_FUZZ_CHECK(ofFlat == first);
  SCRPANEL_FUZZ_CHECK(first.empty() == (read == 0));
  SCRPANEL_FUZZ_CHECK(first.empty() || first[0] == '<');
  return 0;
}
