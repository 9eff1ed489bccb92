// SPDX-License-Identifier: MIT
// The tag parser on a view of the characters, so that the reader can hand
// over a tag that lies in its line buffer without first copying it into a
// string. processTag is this function on its argument's characters.
#ifndef SCRPANEL_MARKUP_TAGPARSERINTERNAL_H
#define SCRPANEL_MARKUP_TAGPARSERINTERNAL_H

#include <cstddef>
#include <string_view>

class XElement;

namespace scrpanel::detail {

// Where a stored attribute's characters come from, as offsets into the
// inside given to processTagInside.
struct ParsedAttribute {
  struct Part {
    std::size_t valueOffset;
    std::size_t insideOffset;
    std::size_t length;
  };
  std::string_view name; // as written
  std::size_t nameOffset;
  std::string_view value; // as stored
  const Part* parts;      // one per non-empty word of the value
  std::size_t partCount;
  bool quoteLeftOpen; // the words ran out inside this value
};

// Told of every attribute as the parser stores it, in order.
class AttributeSink {
public:
  virtual void stored(const ParsedAttribute& attribute) = 0;

protected:
  ~AttributeSink() = default;
};

void processTagInside(std::string_view inside, XElement* element);
// The same, telling `sink` of each attribute; the reader's observed path.
void processTagInside(std::string_view inside, XElement* element, AttributeSink* sink);

} // namespace scrpanel::detail

#endif
