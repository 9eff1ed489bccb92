// SPDX-License-Identifier: MIT
// The tag parser: turns the inside of one tag (what stands between "<" and
// ">") into an element's name, ending flag and attributes.
#ifndef SCRPANEL_MARKUP_TAGPARSER_H
#define SCRPANEL_MARKUP_TAGPARSER_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IString.h"

// Sets the name (through the virtual setName, exactly once), sets the ending
// flag for a closing tag (never clears it) and stores each attribute with
// addOrReplaceAttribute. Every inside gives some result; nothing is reported.
SCRPANEL_API void processTag(IString tagInside, XElement* element);

#endif
