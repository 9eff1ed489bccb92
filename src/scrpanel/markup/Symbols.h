// Symbol substitution: resolves, in place, every %name% reference of a text
// and then every entity.
//
// References: the name between two percent signs, taken exactly (blanks
// and case kept; %% is the empty name), is looked up in the variable map;
// a variable with an empty value gives "(empty)". A name the map lacks is
// looked up in the process environment in upper case (%home% finds HOME)
// and gives its value, even an empty one; otherwise "(not_defined)". A
// replacement is scanned again, so a value that holds references expands
// further, and a percent sign inside a value pairs with the next one after it.
//
// Two rules make every call end:
// - a reference that lies within the expansion of its own name (directly
//   or through other variables: A = "%A%", or A = "%B%" with B = "%A%") is
//   left in the text as written, percent signs included;
// - the replacements made in one call add up to at most 16 MiB or 16 times
//   the text's original length, whichever is larger: a reference whose
//   replacement would pass that is left as written.
// The work is linear in the length of the result.
//
// Entities, applied after the references in this order, each pass left to
// right without rescanning what it produced: &lt; &lt. &gt; &gt. &amp; &amp.
// &quot; &quot. &rbl; &rbl. &pct; &pct. &accel. &accel; giving < < > > & &
// " " blank blank % % ~ ~. Names are matched exactly; &pct; is the way to
// write a percent sign that survives.
#ifndef SCRPANEL_MARKUP_SYMBOLS_H
#define SCRPANEL_MARKUP_SYMBOLS_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XVariable.h"
#include "scrpanel/platform/IString.h"

// Both pointers must be valid; the map is only read.
SCRPANEL_API void processSymbols(IString* text, VariableMap* variables);

#endif
