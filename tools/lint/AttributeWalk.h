// SPDX-License-Identifier: MIT
// AttributeWalk: the attributes of one tag inside in the order the tag
// parser stores them, each with the places its name and value come from.
//
// The parser reports nothing but its result, and a repeated attribute leaves
// no trace there (the later one replaces the earlier). So the walk follows
// the parser's word rules itself, keeping positions, and checks itself
// against the element the parser made: matches() must hold before anything
// of the walk is reported.
#ifndef SCRPANEL_TOOLS_LINT_ATTRIBUTEWALK_H
#define SCRPANEL_TOOLS_LINT_ATTRIBUTEWALK_H

#include "scrpanel/model/XElement.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scrpanel::tools {

struct WalkedAttribute {
  // Characters of the value from `valueOffset` on come from the inside's
  // characters from `insideOffset` on.
  struct Piece {
    std::size_t valueOffset;
    std::size_t insideOffset;
  };

  std::string name;       // lower-cased, as stored
  std::size_t nameOffset; // where the word that named it begins in the inside
  std::string value;
  std::vector<Piece> pieces; // in value order; none for the empty value
};

struct AttributeWalk {
  std::vector<WalkedAttribute> stored; // in the order stored, repeats included
  // The words ran out inside a quoted value: the last stored attribute's
  // value opened a double quote that nothing closed.
  bool quotedAtEnd = false;

  // True when storing `stored` in order gives exactly the element's
  // attributes (the ones it got from this inside alone).
  bool matches(XElement* element) const;
};

AttributeWalk walkAttributes(std::string_view inside);

} // namespace scrpanel::tools

#endif
