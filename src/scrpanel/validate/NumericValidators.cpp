// SPDX-License-Identifier: MIT
#include "scrpanel/validate/NumericValidators.h"

#include <cstdlib>
#include <utility>

namespace {

// The value of one digit in the given base, or -1 when it is none.
int digitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

} // namespace

INumericDataValidator::INumericDataValidator(IString validCharacters, IDoubleRange range)
    : INumericDataValidator(std::move(validCharacters), range, 10) {}

INumericDataValidator::INumericDataValidator(IString validCharacters, IDoubleRange range,
                                             int digitBase)
    : IDataValidator(std::move(validCharacters), IRange(1, 32)), validRange(range),
      digitBase(digitBase) {}

int INumericDataValidator::dataIsValid(IString* text, IKeyboardEvent& event, int strict,
                                       IRange selection) {
  IString newText;
  int result = newTextHasValidSize(text, event, strict, selection, &newText);
  if (result && newText.length() > 0 && !acceptsAnyCharacter()) {
    result = holdsOnlyValidCharacters(newText);
    if (result && validRange.lower() != validRange.upper()) {
      result = dataIsInRange(newText);
      if (!result && !strict)
        result = canStillBeTypedIntoRange(newText);
    }
  }
  if (result)
    *text = std::move(newText);
  return result;
}

int INumericDataValidator::dataIsInRange(IString text) {
  return validRange.includes(std::strtod(text.c_str(), nullptr));
}

void INumericDataValidator::updateValidRange(IDoubleRange range) {
  validRange = range;
}

// Each prefix of a number is judged on its way to the whole number, so a
// range that excludes the small values would refuse the first digit of
// every one of its own values. Appending k digits to the digits p gives the
// magnitudes p * base^k to p * base^k + base^k - 1; the text can still be
// typed into the range when one of these spans meets it.
int INumericDataValidator::canStillBeTypedIntoRange(const IString& text) const {
  const char* chars = text.data();
  std::size_t length = text.length();
  std::size_t first = 0;
  bool negative = false;
  if (digitBase == 10 && length > 0 && (chars[0] == '-' || chars[0] == '+')) {
    negative = chars[0] == '-';
    first = 1;
  }
  double magnitude = 0;
  for (std::size_t i = first; i < length; ++i) {
    int digit = digitValue(chars[i], digitBase);
    if (digit < 0)
      return 0;
    magnitude = magnitude * digitBase + digit;
  }
  double lower = validRange.lower(), upper = validRange.upper();
  if (!(lower <= upper))
    return 0;
  double scale = 1;
  for (std::size_t total = length + 1; total <= maximumLength(); ++total) {
    scale *= digitBase;
    double smallest = magnitude * scale;
    double largest = smallest + (scale - 1);
    double from = negative ? -largest : smallest;
    double to = negative ? -smallest : largest;
    if (from <= upper && to >= lower)
      return 1;
    // The spans only move away from zero: once past the range, stop.
    if (negative ? to < lower : from > upper)
      return 0;
  }
  return 0;
}

IIntegerDataValidator::IIntegerDataValidator(IDoubleRange range)
    : INumericDataValidator("0123456789", range) {}

IFloatDataValidator::IFloatDataValidator(IDoubleRange range)
    : INumericDataValidator("0123456789.-+eE", range) {}

IHexDataValidator::IHexDataValidator(IDoubleRange range)
    : INumericDataValidator("0123456789ABCDEFabcdef", range, 16) {}

int IHexDataValidator::dataIsInRange(IString text) {
  text.x2d();
  return INumericDataValidator::dataIsInRange(std::move(text));
}

IUppercaseHexDataValidator::IUppercaseHexDataValidator(IDoubleRange range, int)
    : IHexDataValidator(range) {
  setValidCharacters("0123456789ABCDEF");
}

ILowercaseHexDataValidator::ILowercaseHexDataValidator(IDoubleRange range, int)
    : IHexDataValidator(range) {
  setValidCharacters("0123456789abcdef");
}

IBinaryDataValidator::IBinaryDataValidator(IDoubleRange range)
    : INumericDataValidator("01", range, 2) {}

int IBinaryDataValidator::dataIsInRange(IString text) {
  text.b2d();
  return INumericDataValidator::dataIsInRange(std::move(text));
}
