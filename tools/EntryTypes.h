// SPDX-License-Identifier: MIT
// The types an entry field's `type` attribute names, one row each: how
// messages say what it takes and its width when the entry gives none. The
// validator comes from the library's factory under the same name. A new type
// is one more row.
#ifndef SCRPANEL_TOOLS_ENTRYTYPES_H
#define SCRPANEL_TOOLS_ENTRYTYPES_H

#include "scrpanel/validate/ValidatorFactory.h"

#include <optional>
#include <string>
#include <string_view>

namespace scrpanel::tools {

// What the entry's attributes bound: the value of a number (`min`, `max`)
// and the length of any text (`minlen`, `maxlen`, -1 when not given).
struct EntryLimits {
  std::optional<double> minimum, maximum;
  long minimumLength = -1, maximumLength = -1;
};

struct EntryType {
  // As the `type` attribute gives it, and as makeValidator knows it; "" for
  // an entry without one.
  const char* name;
  // What the type's values are, for messages ("a whole number"); "" when it
  // takes any text.
  const char* rule;
  // Whether min and max bound its value, so that messages name the range.
  bool ranged;
  unsigned long defaultWidth;
  // Whether it takes characters beyond ASCII (a field without a type, and a
  // password); the others refuse them.
  bool anyCharacter = false;
  // For a number: whether a finished value is one of the type as a whole
  // (the validators judge only the longest prefix that reads as a number);
  // null for the other types.
  bool (*isWholeValue)(const std::string& text) = nullptr;
};

// The type's validator for the entry's limits.
ValidatorHolder validatorFor(const EntryType& type, const EntryLimits& limits);

// The row of the type, or 0 when there is none of that name.
const EntryType* entryTypeNamed(std::string_view name);
// The names of all types, for a message: "alpha, alnum, ...".
std::string entryTypeNames();

} // namespace scrpanel::tools

#endif
