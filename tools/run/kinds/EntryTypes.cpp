// SPDX-License-Identifier: MIT
#include "run/kinds/EntryTypes.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace scrpanel::tools::run {

namespace {

using Kinds = FieldValidator::Kinds;
using std::in_place_type;

// The numeric validators test a range only when its bounds differ; a
// missing bound leaves that side open.
IDoubleRange valueRange(const EntryLimits& limits) {
  // With neither bound set, the equal pair (0, 0) keeps the range test off. Falling through would
  // give minus to plus infinity, two different bounds, which count as a range.
  if (!limits.minimum && !limits.maximum)
    return IDoubleRange(0, 0);
  const double infinity = std::numeric_limits<double>::infinity();
  return IDoubleRange(limits.minimum.value_or(-infinity), limits.maximum.value_or(infinity));
}

// An integer or float field without `min` takes negative numbers, like one
// whose `min` is below zero: its range is open downwards.
IDoubleRange signedRange(const EntryLimits& limits) {
  // There is no (0, 0) case here: without limits the bounds are minus and plus infinity, which
  // differ, so the validator gets a real range that admits negatives. A `max` of 10 alone gives
  // minus infinity to 10.
  const double infinity = std::numeric_limits<double>::infinity();
  return IDoubleRange(limits.minimum.value_or(-infinity), limits.maximum.value_or(infinity));
}

// A minimum below 0 counts as 0, while the maximum passes unchanged so that -1 keeps its meaning:
// -1 and 8 give 0 to 8.
IRange lengthRange(const EntryLimits& limits) {
  return IRange(static_cast<std::int32_t>(std::max(limits.minimumLength, 0L)),
                static_cast<std::int32_t>(limits.maximumLength)); // -1: no limit
}

// Counts the characters from `at` on that belong to `digits`: "12a" from 0 gives 2. `at` may equal
// the size, which gives 0, but must not exceed it, or the unsigned subtraction wraps.
std::size_t digitsFrom(const std::string& text, std::size_t at, const char* digits) {
  std::size_t end = text.find_first_not_of(digits, at);
  return (end == std::string::npos ? text.size() : end) - at;
}

// The result is a count to add to a position. The bounds check lets callers ask at the very end of
// the text, as isFloat does for "1e".
std::size_t signFrom(const std::string& text, std::size_t at) {
  return at < text.size() && (text[at] == '-' || text[at] == '+') ? 1 : 0;
}

// An optional sign and digits.
bool isInteger(const std::string& text) {
  // "-12" passes with 1 + 2 characters of 3; "+" has no digits, and "1-2" stops after its first
  // digit.
  const std::size_t sign = signFrom(text, 0);
  const std::size_t digits = digitsFrom(text, sign, "0123456789");
  return digits > 0 && sign + digits == text.size();
}

// A signed decimal number: digits with a point somewhere among or after
// them, or a point and digits; then an optional exponent of signed digits.
bool isFloat(const std::string& text) {
  // `at` moves past each part in turn. For "-1.5e+3" it goes 1, 2, 4, 5, 6 and 7, which is the
  // size, so the text passes.
  std::size_t at = signFrom(text, 0);
  const std::size_t whole = digitsFrom(text, at, "0123456789");
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsFrom(text, at + 1, "0123456789");
    at += 1 + fraction;
  }
  // "5." and ".5" each have one digit and go on; "." and "-" have none and fail here.
  if (whole + fraction == 0)
    return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    at += 1;
    at += signFrom(text, at);
    const std::size_t exponent = digitsFrom(text, at, "0123456789");
    if (exponent == 0)
      return false;
    at += exponent;
  }
  // Whatever the steps above did not consume fails the text: "1.2.3" stops at 3 of 5.
  return at == text.size();
}

// Takes both letter cases, and no sign or prefix: "0x1F" stops at the x. The empty text needs its
// own test because 0 digits would equal its size of 0.
bool isHex(const std::string& text) {
  return !text.empty() && digitsFrom(text, 0, "0123456789ABCDEFabcdef") == text.size();
}

bool isBinary(const std::string& text) {
  return !text.empty() && digitsFrom(text, 0, "01") == text.size();
}

// entryTypeNamed hands out pointers into this table, and entryTypeNames lists it in this order.
// Each `make` builds one alternative of the variant in place.
const EntryType types[] = {
    {"",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<IDataValidator>, IString(), lengthRange(l));
     },
     "", false, 20, true},
    {"alpha",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<IAlphabeticDataValidator>, lengthRange(l));
     },
     "letters only", false, 20},
    {"alnum",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<IAlphanumericDataValidator>, lengthRange(l));
     },
     "letters and digits only", false, 20},
    {"integer",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<IIntegerDataValidator>, signedRange(l));
     },
     "a whole number", true, 10, false, isInteger},
    {"float",
     [](const EntryLimits& l) { return Kinds(in_place_type<IFloatDataValidator>, signedRange(l)); },
     "a number", true, 10, false, isFloat},
    {"hex",
     [](const EntryLimits& l) { return Kinds(in_place_type<IHexDataValidator>, valueRange(l)); },
     "a hexadecimal number (0-9, A-F, a-f)", true, 20, false, isHex},
    {"HEX",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<IUppercaseHexDataValidator>, valueRange(l), 0);
     },
     "a hexadecimal number in capitals (0-9, A-F)", true, 20, false, isHex},
    {"hexlower",
     [](const EntryLimits& l) {
       return Kinds(in_place_type<ILowercaseHexDataValidator>, valueRange(l), 0);
     },
     "a hexadecimal number in small letters (0-9, a-f)", true, 20, false, isHex},
    {"binary",
     [](const EntryLimits& l) { return Kinds(in_place_type<IBinaryDataValidator>, valueRange(l)); },
     "a binary number (0 and 1)", true, 20, false, isBinary},
    {"ip", [](const EntryLimits&) { return Kinds(in_place_type<ITcpipDataValidator>); },
     "an IP address such as 192.168.1.20", false, 15},
    {"sna", [](const EntryLimits&) { return Kinds(in_place_type<ISnaDataValidator>); },
     "an SNA name (up to 8 letters, digits, @ # $, not starting with a digit)", false, 8},
    {"password", [](const EntryLimits&) { return Kinds(in_place_type<IPasswordDataValidator>); },
     "", false, 20, true},
};

} // namespace

FieldValidator::FieldValidator(const EntryType& type, const EntryLimits& limits)
    : kind_(type.make(limits)) {}

// The reference points into kind_, so it must not outlive this FieldValidator. The lambda spells
// out its return type because std::visit needs the same one for every alternative.
IDataValidator& FieldValidator::get() {
  return std::visit([](auto& validator) -> IDataValidator& { return validator; }, kind_);
}

// The match is exact, so "hex" and "HEX" find different rows. An unknown name gives null; a row
// found belongs to the table and is not the caller's to free.
const EntryType* entryTypeNamed(const std::string& name) {
  auto found = std::find_if(std::begin(types), std::end(types),
                            [&](const EntryType& type) { return name == type.name; });
  return found == std::end(types) ? nullptr : &*found;
}

std::string entryTypeNames() {
  std::string names;
  for (const EntryType& type : types) {
    if (!*type.name)
      continue;
    // The separator depends on what has been written, not on the row's index, so a skipped row
    // leaves no stray comma.
    names += names.empty() ? "" : ", ";
    names += type.name;
  }
  return names;
}

} // namespace scrpanel::tools::run
