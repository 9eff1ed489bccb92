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

// The type's validator for the entry's limits. In UTF-8 text (TextUnits.h)
// the validator, which counts bytes, is given no length limits: the lengths
// are counted in characters by entryLengthAllowed instead.
ValidatorHolder validatorFor(const EntryType& type, const EntryLimits& limits);

// A bound as messages show it: "5", "0.5", "1e+20".
std::string boundText(double value);
// What an entry of the type and limits takes, as messages say it after
// "must be": "a whole number from 1 to 5, at most 4 characters", "any text".
std::string entryRule(const EntryType& type, const EntryLimits& limits);
// Whether a value of `characters` characters fits the limits' lengths:
// while typing (strict false) only the most, once finished the least too.
bool entryLengthAllowed(const EntryLimits& limits, std::size_t characters, bool strict);
// Whether a finished value is one the entry takes: a whole value of the
// type, that its validator accepts as it stands, of a length within the
// limits and, where min and max agree, that one number. An empty value is
// taken; whether one is needed is `required`'s business.
bool entryTakesValue(const EntryType& type, const EntryLimits& limits, IDataValidator& validator,
                     const std::string& value);

// The row of the type, or 0 when there is none of that name.
const EntryType* entryTypeNamed(std::string_view name);
// The names of all types, for a message: "alpha, alnum, ...".
std::string entryTypeNames();

} // namespace scrpanel::tools

#endif
