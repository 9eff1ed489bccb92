// SPDX-License-Identifier: MIT
#include "scrpanel/validate/NumericValidators.h"

#include "scrpanel/validate/CLocaleInternal.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// x rounded to a double. Where the processor keeps intermediate results
// wider than a double (FLT_EVAL_METHOD 2, the x87 of 32-bit x86), they are
// rounded only when stored, and whether a sum lands on a bound or just past
// it would then depend on the machine; a store to memory rounds it here as
// every other machine does at each step.
inline double toDouble(double x) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
  volatile double stored = x;
  return stored;
#else
  return x;
#endif
}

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

// The value of a text of digits in base 16 or 2, exactly as the decimal
// digits that x2d or b2d would make of it and strtod of those: up to 128
// bits are converted exactly, which a 32-character field never exceeds.
// False when the text is longer; a text with a character that is no digit
// of the base (or an empty one) is 0, as those conversions give "0".
bool digitsValue(const IString& text, int base, double* value) {
  const std::size_t length = text.length();
  const int bitsPerDigit = base == 16 ? 4 : 1;
#ifdef __SIZEOF_INT128__
  using Exact = unsigned __int128;
#else
  using Exact = std::uint64_t;
#endif
  if (length * bitsPerDigit > sizeof(Exact) * 8)
    return false;
  Exact number = 0;
  const char* chars = text.data();
  for (std::size_t i = 0; i < length; ++i) {
    const int digit = digitValue(chars[i], base);
    if (digit < 0) {
      *value = 0;
      return true;
    }
    number = number * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  *value = static_cast<double>(number); // rounded to nearest, as strtod rounds
  return true;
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
    result = holdsOnlyValidCharacters(newText) || hasAllowedLeadingMinus(newText);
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
  return validRange.includes(scrpanel::detail::strtodInC(text.c_str()));
}

void INumericDataValidator::updateValidRange(IDoubleRange range) {
  validRange = range;
}

// A decimal field whose character set lacks the minus sign could never hold
// a negative number, even when its range has nothing else; so while the
// range reaches below zero, one leading minus is let through.
bool INumericDataValidator::hasAllowedLeadingMinus(const IString& text) const {
  return digitBase == 10 && validRange.lower() < 0 && text.length() > 0 && text.data()[0] == '-' &&
         holdsOnlyValidCharacters(text.subString(2));
}

// Each prefix of a number is judged on its way to the whole number, so a
// range that excludes the small values would refuse the first digit of
// every one of its own values. The text can still be typed into the range
// when appending characters, within the maximum length, can give a value in
// it: digits of the base, and for a decimal field whose character set has
// the decimal point, one point and digits after it (no exponent, so that
// "1." cannot start a value from 10 up). Appending k digits to the digits p
// gives the magnitudes p * base^k to p * base^k + base^k - 1, and with a
// point and at least one digit more anything from p * base^k up to (p + 1)
// * base^k; after a point with digits d typed, the magnitudes from d up to
// the next step of its last digit.
int INumericDataValidator::canStillBeTypedIntoRange(const IString& text) const {
  const char* chars = text.data();
  const std::size_t length = text.length();
  std::size_t i = 0;
  bool negative = false;
  if (digitBase == 10 && length > 0 && (chars[0] == '-' || chars[0] == '+')) {
    negative = chars[0] == '-';
    i = 1;
  }
  // Digits gathered in an integer, a handful at a time: one long chain of
  // floating-point steps would cost more than the rest of the key.
  double magnitude = 0;
  std::uint64_t chunk = 0, chunkScale = 1;
  for (int digit; i < length && (digit = digitValue(chars[i], digitBase)) >= 0; ++i) {
    chunk = chunk * digitBase + static_cast<unsigned>(digit);
    chunkScale *= digitBase;
    if (chunkScale >= 100000000) {
      magnitude = toDouble(toDouble(magnitude * static_cast<double>(chunkScale)) +
                           static_cast<double>(chunk));
      chunk = 0;
      chunkScale = 1;
    }
  }
  magnitude =
      toDouble(toDouble(magnitude * static_cast<double>(chunkScale)) + static_cast<double>(chunk));
  bool point = false;
  double step = 1; // the value of the last digit place typed after the point
  if (digitBase == 10 && i < length && chars[i] == '.') {
    point = true;
    for (++i; i < length && digitValue(chars[i], 10) >= 0; ++i) {
      step = toDouble(step / 10);
      magnitude = toDouble(magnitude + toDouble(digitValue(chars[i], 10) * step));
    }
  }
  if (i != length || length >= maximumLength())
    return 0;
  const std::size_t room = maximumLength() - length;

  const double lower = validRange.lower(), upper = validRange.upper();
  if (!(lower <= upper))
    return 0;
  // The range in magnitudes for the text's sign.
  const double least = negative ? -upper : lower;
  const double most = negative ? -lower : upper;
  // The magnitudes are computed in doubles. Where a span is finer than
  // their precision near a bound (a 30-digit number, say), a text on its
  // way to that bound must not fail by a rounding, so the test then allows
  // a few units in the last place of that bound. Each bound gets its own:
  // one scaled by the other, far larger bound (-1e20 to 100) would let
  // through texts that can never come into the range (500).
  auto allowanceAt = [](double bound) {
    const double allowance =
        toDouble(4 * std::numeric_limits<double>::epsilon() * std::fabs(bound));
    return std::isfinite(allowance) ? allowance : 0; // an infinite bound needs none
  };
  const double leastAllowance = allowanceAt(least), mostAllowance = allowanceAt(most);
  // Whether magnitudes from `from` up to `from + span` (the top included
  // when `closed`) meet the range.
  auto meets = [&](double from, double span, bool closed) {
    const double top = toDouble(from + span);
    const double above = toDouble(most + (span > mostAllowance ? 0 : mostAllowance));
    const double below = toDouble(least - (span > leastAllowance ? 0 : leastAllowance));
    return from <= above && (closed ? top >= below : top > below);
  };
  if (point) // the digits to come lie within one step of the last one typed
    return meets(magnitude, step, false) ? 1 : 0;

  const bool pointCanFollow = digitBase == 10 && holdsOnlyValidCharacters(IString('.'));
  double scale = 1;
  for (std::size_t k = 0; k <= room; ++k, scale = toDouble(scale * digitBase)) {
    const double smallest = toDouble(magnitude * scale);
    if (smallest > toDouble(most + mostAllowance))
      return 0; // the spans only move away from zero
    if (pointCanFollow && k + 2 <= room) {
      if (meets(smallest, scale, false))
        return 1;
    } else if (k > 0 && meets(smallest, toDouble(scale - 1), true)) {
      return 1;
    }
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
  double value;
  if (digitsValue(text, 16, &value))
    return validRangeIncludes(value);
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
  double value;
  if (digitsValue(text, 2, &value))
    return validRangeIncludes(value);
  text.b2d();
  return INumericDataValidator::dataIsInRange(std::move(text));
}
