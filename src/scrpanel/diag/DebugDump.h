// SPDX-License-Identifier: MIT
// The debug dump to any output stream or into a string, beside the
// writeDebugInfo operations that take an output file stream.
//
// Each goes through the element's own (virtual) writeDebugInfo, so a
// compound dumps its subtree and a host's element class that overrides the
// operation dumps as it does to a file. The text is the same, line ends
// included; each line end flushes the stream. A stream that is not good
// when the dump starts gets failbit and nothing written; a write that fails
// leaves the stream's badbit set (which throws if its exceptions ask so).
// Writing an element's dump trims its text as writeDebugInfo does.
#ifndef SCRPANEL_DIAG_DEBUGDUMP_H
#define SCRPANEL_DIAG_DEBUGDUMP_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XAttribute.h"
#include "scrpanel/model/XElement.h"

#include <iosfwd>
#include <string>

namespace scrpanel {

SCRPANEL_API void writeDebugInfo(XElement& element, std::ostream& output);
SCRPANEL_API void writeDebugInfo(XAttribute& attribute, std::ostream& output);
// The elements of the sequence, each in turn (null pointers are skipped).
SCRPANEL_API void writeDebugInfo(const ElementSequence& elements, std::ostream& output);

// The dump as a string.
SCRPANEL_API std::string debugInfoText(XElement& element);
SCRPANEL_API std::string debugInfoText(const ElementSequence& elements);

} // namespace scrpanel

#endif
