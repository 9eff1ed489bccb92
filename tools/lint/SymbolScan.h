// SPDX-License-Identifier: MIT
// What symbol substitution will find in a text of a panel file: the %name%
// references, percent signs left without a partner, and "&name;" or
// "&name." sequences that look like entities but are none.
#ifndef SCRPANEL_TOOLS_LINT_SYMBOLSCAN_H
#define SCRPANEL_TOOLS_LINT_SYMBOLSCAN_H

#include "scrpanel/markup/ReaderObserver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace scrpanel::tools {

using scrpanel::SourcePosition;

// A text together with where its characters stand in the file. Each anchor
// places the characters from its offset on, one column after another on the
// anchor's line, up to the next anchor. Anchors come in ascending offsets.
struct PlacedText {
  struct Anchor {
    std::size_t offset;
    SourcePosition at;
  };

  std::string text;
  std::vector<Anchor> anchors;

  // Where the character at `offset` stands; {0, 0} without anchors.
  SourcePosition placeOf(std::size_t offset) const;
};

struct SymbolFindings {
  struct Reference {
    std::string name;  // between the percent signs, exactly
    SourcePosition at; // of the opening percent sign
  };
  struct Sequence {
    std::string text; // "&name;" or "&name."
    SourcePosition at;
    std::string suggestion; // the entity it is in lower case, else ""
  };

  std::vector<Reference> references;
  std::vector<SourcePosition> lonePercents;
  std::vector<Sequence> unknownEntities;
};

// Pairs the percent signs as substitution does, left to right, and asks the
// library's substitution itself whether each entity-like sequence (an "&",
// letters or digits, then ";" or ".") is one it replaces. Adds to *found.
void scanSymbols(const PlacedText& text, SymbolFindings* found);

} // namespace scrpanel::tools

#endif
