// SPDX-License-Identifier: MIT
#include "EntryTypes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace scrpanel::tools {

namespace {

std::size_t digitsFrom(const std::string& text, std::size_t at, const char* digits) {
  std::size_t end = text.find_first_not_of(digits, at);
  return (end == std::string::npos ? text.size() : end) - at;
}

std::size_t signFrom(const std::string& text, std::size_t at) {
  return at < text.size() && (text[at] == '-' || text[at] == '+') ? 1 : 0;
}

// An optional minus and digits: the integer validator takes no plus sign.
bool isInteger(const std::string& text) {
  const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits = digitsFrom(text, sign, "0123456789");
  return digits > 0 && sign + digits == text.size();
}

// A signed decimal number: digits with a point somewhere among or after
// them, or a point and digits; then an optional exponent of signed digits.
bool isFloat(const std::string& text) {
  std::size_t at = signFrom(text, 0);
  const std::size_t whole = digitsFrom(text, at, "0123456789");
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsFrom(text, at + 1, "0123456789");
    at += 1 + fraction;
  }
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
  return at == text.size();
}

bool isHex(const std::string& text) {
  return !text.empty() && digitsFrom(text, 0, "0123456789ABCDEFabcdef") == text.size();
}

bool isBinary(const std::string& text) {
  return !text.empty() && digitsFrom(text, 0, "01") == text.size();
}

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

ValidatorHolder validatorFor(const EntryType& type, const EntryLimits& limits) {
  ValidatorLimits given;
  given.minimum = limits.minimum;
  given.maximum = limits.maximum;
  if (limits.minimumLength > 0)
    given.minimumLength = static_cast<std::uint32_t>(limits.minimumLength);
  if (limits.maximumLength >= 0)
    given.maximumLength = static_cast<std::uint32_t>(limits.maximumLength);
  return makeValidator(type.name, given);
}

const EntryType* entryTypeNamed(std::string_view name) {
  auto found = std::find_if(std::begin(types), std::end(types),
                            [&](const EntryType& type) { return name == type.name; });
  return found == std::end(types) ? nullptr : &*found;
}

std::string entryTypeNames() {
  std::string names;
  for (const EntryType& type : types) {
    if (!*type.name)
      continue;
    names += names.empty() ? "" : ", ";
    names += type.name;
  }
  return names;
}

} // namespace scrpanel::tools
