// SPDX-License-Identifier: MIT
#include "EntryTypes.h"

#include "TextUnits.h"
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IRange.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace scrpanel::tools {

namespace {

// Holds the table of entry types and judges values against them. digitsFrom gives the length of
// the run of accepted characters starting at `at`, which must not lie past the end of the text;
// the shape tests isInteger, isFloat, isHex and isBinary are built on it. entryTakesValue combines
// a type's shape test with the validator its caller passes, the length limits and the case of
// equal bounds, while entryRule puts the same limits into words. In EntryLimits a negative length
// means no limit, and an unset minimum or maximum means no bound.
std::size_t digitsFrom(const std::string& text, std::size_t at, const char* digits) {
  std::size_t end = text.find_first_not_of(digits, at);
  return (end == std::string::npos ? text.size() : end) - at;
}

std::size_t signFrom(const std::string& text, std::size_t at) {
  return at < text.size() && (text[at] == '-' || text[at] == '+') ? 1 : 0;
}

// An optional minus and digits: the integer validator takes no plus sign.
bool isInteger(const std::string& text) {
  // "-12" gives sign 1 and digits 2, which is the full size of 3. "-" has no digits and "+5" stops
  // at the plus, so both fail.
  const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits = digitsFrom(text, sign, "0123456789");
  return digits > 0 && sign + digits == text.size();
}

// A signed decimal number: digits with a point somewhere among or after
// them, or a point and digits; then an optional exponent of signed digits.
bool isFloat(const std::string& text) {
  // `at` moves past each part in turn. For "-1.5e+3" it is 1 after the sign, 2 after the whole
  // digits, 4 after the fraction, 6 after the exponent's sign and 7, the size, at the end.
  std::size_t at = signFrom(text, 0);
  const std::size_t whole = digitsFrom(text, at, "0123456789");
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsFrom(text, at + 1, "0123456789");
    at += 1 + fraction;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (whole + fraction == 0)
    return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    at += 1;
    at += signFrom(text, at);
    const std::size_t exponent = digitsFrom(text, at, "0123456789");
    // An exponent that was begun needs digits, so "1e" and "1e+" fail.
    if (exponent == 0)
      return false;
    at += exponent;
  }
  return at == text.size();
}

bool isHex(const std::string& text) {
  // An empty text has a run of 0 and a size of 0, so it would pass without the first test.
  // Capitals and small letters are both accepted, for HEX and hexlower too.
  return !text.empty() && digitsFrom(text, 0, "0123456789ABCDEFabcdef") == text.size();
}

bool isBinary(const std::string& text) {
  return !text.empty() && digitsFrom(text, 0, "01") == text.size();
}

// entryTypeNamed hands out pointers into this table. The unnamed first row is what an empty name
// finds. Rows that end without a function have a null isWholeValue, and an empty rule makes
// entryRule speak of the length alone.
const EntryType types[] = {
    {"", "", false, 20, true},
    {"alpha", "letters only", false, 20},
    {"alnum", "letters and digits only", false, 20},
    {"integer", "a whole number", true, 10, false, isInteger},
    {"float", "a number", true, 10, false, isFloat},
    {"hex", "a hexadecimal number (0-9, A-F, a-f)", true, 20, false, isHex},
    {"HEX", "a hexadecimal number in capitals (0-9, A-F)", true, 20, false, isHex},
    {"hexlower", "a hexadecimal number in small letters (0-9, a-f)", true, 20, false, isHex},
    {"binary", "a binary number (0 and 1)", true, 20, false, isBinary},
    {"ip", "an IP address such as 192.168.1.20", false, 15},
    {"sna", "an SNA name (up to 8 letters, digits, @ # $, not starting with a digit)", false, 8},
    {"password", "", false, 20, true},
};

} // namespace

ValidatorHolder validatorFor(const EntryType& type, const EntryLimits& entryLimits) {
  EntryLimits limits = entryLimits;
  // With UTF-8 text the validator gets no length limits; entryTakesValue applies them itself,
  // counting characters.
  if (utf8Text())
    limits.minimumLength = limits.maximumLength = -1;
  ValidatorLimits given;
  given.minimum = limits.minimum;
  given.maximum = limits.maximum;
  // A minimum of 0 demands nothing and is not passed on, whereas a maximum of 0 is a real limit.
  // Negative values must not reach the cast, which would turn -1 into 4294967295.
  if (limits.minimumLength > 0)
    given.minimumLength = static_cast<std::uint32_t>(limits.minimumLength);
  if (limits.maximumLength >= 0)
    given.maximumLength = static_cast<std::uint32_t>(limits.maximumLength);
  return makeValidator(type.name, given);
}

std::string boundText(double value) {
  // Fifteen significant digits print 0.1 as "0.1" and 10 as "10". The longest result, with sign,
  // point and a three-digit exponent, fits the 32 bytes.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string entryRule(const EntryType& type, const EntryLimits& limits) {
  const std::optional<double>& minimum = limits.minimum;
  const std::optional<double>& maximum = limits.maximum;
  std::string kind = type.rule;
  // Bounds are mentioned only for ranged types. An integer with 1 and 10 reads "a whole number
  // from 1 to 10"; with 5 and 5 it reads "a whole number equal to 5".
  if (type.ranged) {
    if (minimum && maximum && *minimum == *maximum)
      kind += " equal to " + boundText(*minimum);
    else if (minimum && maximum)
      kind += " from " + boundText(*minimum) + " to " + boundText(*maximum);
    else if (minimum)
      kind += " of at least " + boundText(*minimum);
    else if (maximum)
      kind += " of at most " + boundText(*maximum);
  }

  const long least = limits.minimumLength, most = limits.maximumLength;
  std::string length;
  if (least >= 0 && most >= 0)
    length = least == most ? "exactly " + std::to_string(least) + " characters"
                           : std::to_string(least) + " to " + std::to_string(most) + " characters";
  else if (least >= 0)
    length = "at least " + std::to_string(least) + " characters";
  else if (most >= 0)
    length = "at most " + std::to_string(most) + " characters";

  // The two parts are joined by a comma: alpha with a maximum length of 8 reads "letters only, at
  // most 8 characters".
  if (kind.empty())
    return length.empty() ? "any text" : length;
  return length.empty() ? kind : kind + ", " + length;
}

// Too long fails in either mode, too short only when strict: with a minimum of 3, two characters
// pass while strict is false. The sign is tested before each cast, so that -1 does not become a
// huge limit.
bool entryLengthAllowed(const EntryLimits& limits, std::size_t characters, bool strict) {
  if (limits.maximumLength >= 0 && characters > static_cast<std::size_t>(limits.maximumLength))
    return false;
  return !(strict && limits.minimumLength >= 0 &&
           characters < static_cast<std::size_t>(limits.minimumLength));
}

bool entryTakesValue(const EntryType& type, const EntryLimits& limits, IDataValidator& validator,
                     const std::string& value) {
  // An empty value passes whatever the limits, even a minimum length.
  if (value.empty())
    return true;
  if (type.isWholeValue && !type.isWholeValue(value))
    return false;
  IString text(value);
  // A cursor movement judges the text as it stands; the validators look at
  // no window.
  IKeyboardEvent unchanged = IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::right);
  // A byte offset, not a character count: the empty range puts the cursor behind the last byte.
  const auto end = static_cast<std::int32_t>(value.size());
  if (!validator.dataIsValid(&text, unchanged, 1, IRange(end, end)))
    return false;
  if (!entryLengthAllowed(limits, characterCount(value), true))
    return false;
  // A validator whose two bounds are equal tests no value at all; an entry
  // whose `min` and `max` agree takes that one number.
  if (type.ranged && limits.minimum && limits.maximum && *limits.minimum == *limits.maximum)
    return std::strtod(value.c_str(), nullptr) == *limits.minimum;
  return true;
}

// The match is exact, so "hex" and "HEX" are different types. An unknown name gives null, which
// callers have to check.
const EntryType* entryTypeNamed(std::string_view name) {
  auto found = std::find_if(std::begin(types), std::end(types),
                            [&](const EntryType& type) { return name == type.name; });
  return found == std::end(types) ? nullptr : &*found;
}

std::string entryTypeNames() {
  std::string names;
  for (const EntryType& type : types) {
    // The unnamed row would leave a gap between two commas.
    if (!*type.name)
      continue;
    names += names.empty() ? "" : ", ";
    names += type.name;
  }
  return names;
}

} // namespace scrpanel::tools
