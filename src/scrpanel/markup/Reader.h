// SPDX-License-Identifier: MIT
// The reader: turns a panel description file into a flat sequence of
// elements in file order. A closing tag becomes an element of its own with
// the ending flag set; building trees is the host's business.
//
// The file is opened under the name given, else with ".SCR" appended. Every
// element appended was made with new and belongs to the caller; each keeps a
// pointer to the caller's map, which must outlive it. Nothing is reported: a
// file that cannot be opened appends nothing.
#ifndef SCRPANEL_MARKUP_READER_H
#define SCRPANEL_MARKUP_READER_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IString.h"

// Reads the whole file, appending after what the sequence already holds.
SCRPANEL_API void parseSgmlFile(IString fileName, ElementSequence* elements,
                                VariableMap* variables);
// The same, stopping after the first element named exactly "panel" whose
// ending flag is set.
SCRPANEL_API void quickParse(IString fileName, ElementSequence* elements, VariableMap* variables);

#endif
