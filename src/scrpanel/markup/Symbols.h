// SPDX-License-Identifier: MIT
// Symbol substitution: resolves, in place, every %name% reference of a text
// and then every entity.
//
// References: the name between two percent signs, taken exactly (blanks
// and case kept; %% is the empty name), is looked up in the variable map;
// a variable with an empty value gives "(empty)". A name the map lacks is
// looked up in the process environment with a to z upper-cased (%home%
// finds HOME) and gives its value, even an empty one; otherwise, and for a
// name holding a NUL or "=", "(not_defined)". A replacement is scanned
// again, so a value that holds references expands further, and a percent
// sign inside a value pairs with the next one after it.
//
// Two rules make every call end. Neither changes the result of a text whose
// expansion ends without them, unless its nested replacements pass the
// bound below:
// - a reference whose closing percent sign comes out of the expansion of its
//   own name (directly or through other variables: A = "%A%", or A = "%B%"
//   with B = "%A%") is left in the text as written, percent signs included,
//   and scanning goes on after it; expanding it would repeat the same steps
//   forever. So "%A%" with A = "%A%%A%" gives "%A%%A%";
// - a reference closed by a percent sign of the text as given is always
//   replaced. The replacements of references closed inside other
//   replacements add up to at most 16 MiB or 16 times the text's length,
//   whichever is larger: one whose replacement would pass that is left as
//   written, and scanning goes on. This ends chains of distinct names that
//   double at each step (A1 = "%A2%%A2%", A2 = "%A3%%A3%", ...).
// Apart from the map lookups, the work is linear in the length of the text
// plus that of the replacements made.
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

#include <cstddef>

// Both pointers must be valid (asserted in debug builds); the map is only read.
SCRPANEL_API void processSymbols(IString* text, VariableMap* variables);

// A substitution budget that many texts share, so that a caller bounds the
// work of a whole panel and not only of each text: every replacement made
// by a call given the budget, closed in the text as given or inside another
// replacement, counts its length against it. A reference whose replacement
// does not fit is left as written, and so is every reference after it, in
// that text and in every later text given the same budget: once spent, a
// budget stays spent. Entities are replaced all the same. A budget belongs
// to one thread at a time.
class SymbolBudget {
public:
  explicit SymbolBudget(std::size_t bytes) noexcept : remaining_(bytes) {}

  // Bytes of replacements still allowed.
  std::size_t remaining() const noexcept { return remaining_; }
  // True once a reference was left as written because the budget ran out.
  bool isSpent() const noexcept { return spent_; }
  // Takes `bytes` when they fit and answers true; otherwise the budget is
  // spent from now on and the answer is false.
  bool take(std::size_t bytes) noexcept {
    if (spent_ || bytes > remaining_) {
      spent_ = true;
      return false;
    }
    remaining_ -= bytes;
    return true;
  }

private:
  std::size_t remaining_;
  bool spent_ = false;
};

// processSymbols drawing on a shared budget as well as the bound of each
// call; a null budget gives processSymbols(text, variables).
SCRPANEL_API void processSymbols(IString* text, VariableMap* variables, SymbolBudget* budget);

#endif
