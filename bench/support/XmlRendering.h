// SPDX-License-Identifier: MIT
// The content of a panel file written as well-formed XML, so that an XML
// parser can be timed on the same panels as the reader. The elements are the
// ones the reader yields from the file: each becomes a tag with its
// attributes in double quotes (an empty value as =""), its text escaped
// after it, and a begin element that a later closing element of the same
// name closes is written as an open tag balanced by that closing tag; every
// other begin element is written self-closed. Everything stands inside one
// <panels> root. Comment lines and indentation are gone; the quotes, the =""
// of bare attributes, the "/>" of entry fields and the escapes are added.
#ifndef SCRPANEL_BENCH_XMLRENDERING_H
#define SCRPANEL_BENCH_XMLRENDERING_H

#include <cstddef>
#include <ostream>
#include <string>

namespace scrpanel::bench {

struct XmlRenderingFacts {
  std::size_t bytes = 0;    // of the XML written; 0 on a stream without positions
  std::size_t elements = 0; // reader elements rendered, closing ones included
  std::size_t selfClosed = 0;
};

// Renders the panel file at `panelPath`.
XmlRenderingFacts renderPanelsAsXml(const std::string& panelPath, std::ostream& output);

// The same into a file; throws std::runtime_error when it cannot be written.
XmlRenderingFacts writePanelsAsXml(const std::string& panelPath, const std::string& xmlPath);

} // namespace scrpanel::bench

#endif
