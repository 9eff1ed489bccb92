// SPDX-License-Identifier: MIT
// The tag parser on a view of the characters, so that the reader can hand
// over a tag that lies in its line buffer without first copying it into a
// string. processTag is this function on its argument's characters.
#ifndef SCRPANEL_MARKUP_TAGPARSERINTERNAL_H
#define SCRPANEL_MARKUP_TAGPARSERINTERNAL_H

#include <string_view>

class XElement;

namespace scrpanel::detail {

void processTagInside(std::string_view inside, XElement* element);

} // namespace scrpanel::detail

#endif
