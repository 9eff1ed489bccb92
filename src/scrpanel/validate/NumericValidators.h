// SPDX-License-Identifier: MIT
// Validators for fields that hold a number: decimal integer, floating
// point, hexadecimal (either case, upper case only, lower case only) and
// binary. Each has a fixed character set, the length range 1 to 32, and a
// value range that the number of the would-be text must lie in. A value
// range with two equal bounds switches the value test off; an empty
// character set (after setValidCharacters) switches off the character and
// the value test.
//
// While strict is 0, a text whose value is out of range is still accepted
// when it is a number being typed and typing more, up to the maximum
// length, can bring it into the range. A number being typed is digits of
// the validator's base; for the decimal validators optionally after one
// leading sign, and where the character set has the decimal point, with
// one point and digits after it (no exponent). So with the range 10 to 100
// the first digit 1 is accepted and 150 is not; with 0.5 to 99.5, "0." and
// "0.7" on the way to "0.75" are accepted, while with 10 to 100 "1." is
// not. Every other text, and every text under a nonzero strict, must lie in
// the range as it stands.
//
// A decimal validator whose range reaches below zero (lower bound under 0)
// also accepts one leading minus sign when its character set lacks it, as
// the integer validator's does; a range from 0 up keeps refusing it.
//
// Numbers are read in the C locale whatever locale the host has set: the
// decimal point is always ".".
#ifndef SCRPANEL_VALIDATE_NUMERICVALIDATORS_H
#define SCRPANEL_VALIDATE_NUMERICVALIDATORS_H

#include "scrpanel/Export.h"
#include "scrpanel/validate/IDataValidator.h"

// Reads its texts with strtod (in the C locale); the caller chooses the
// character set.
class SCRPANEL_API INumericDataValidator : public IDataValidator {
public:
  INumericDataValidator(IString validCharacters, IDoubleRange range);

  // First slot.
  int dataIsValid(IString* text, IKeyboardEvent& event, int strict, IRange selection) override;
  // Second slot. 1 when the number the text denotes lies in the value range
  // (bounds included), else 0; a text strtod cannot read counts as 0.0.
  // strtod reads the longest number at the front ("1.2.3" as 1.2).
  virtual int dataIsInRange(IString text);
  // Third slot. Takes effect at the next key; the field's text is not re-judged.
  virtual void updateValidRange(IDoubleRange range);

protected:
  // digitBase (10, 16 or 2) is the base the texts are written in; it tells
  // which texts are a number still being typed.
  INumericDataValidator(IString validCharacters, IDoubleRange range, int digitBase);

  // 1 when the value lies in the value range (bounds included).
  int validRangeIncludes(double value) const noexcept { return validRange.includes(value); }

private:
  bool hasAllowedLeadingMinus(const IString& text) const;
  int canStillBeTypedIntoRange(const IString& text) const;

  IDoubleRange validRange;
  int digitBase;
};

// Decimal digits, and one leading minus sign while the range reaches below
// zero.
class SCRPANEL_API IIntegerDataValidator : public INumericDataValidator {
public:
  explicit IIntegerDataValidator(IDoubleRange range);
};

// Digits, the decimal point, signs and the exponent letters, read by
// strtod as far as they form a number ("1.2.3" reads as 1.2, "-" as 0.0).
class SCRPANEL_API IFloatDataValidator : public INumericDataValidator {
public:
  explicit IFloatDataValidator(IDoubleRange range);
};

// Hexadecimal digits of either case.
class SCRPANEL_API IHexDataValidator : public INumericDataValidator {
public:
  explicit IHexDataValidator(IDoubleRange range);
  // The value of the hexadecimal number, as strtod reads the decimal digits
  // of it; a text with any other character counts as 0.
  int dataIsInRange(IString text) override;
};

// Hexadecimal digits with the letters A to F; the int has no effect.
class SCRPANEL_API IUppercaseHexDataValidator : public IHexDataValidator {
public:
  IUppercaseHexDataValidator(IDoubleRange range, int);
};

// Hexadecimal digits with the letters a to f; the int has no effect.
class SCRPANEL_API ILowercaseHexDataValidator : public IHexDataValidator {
public:
  ILowercaseHexDataValidator(IDoubleRange range, int);
};

// The digits 0 and 1.
class SCRPANEL_API IBinaryDataValidator : public INumericDataValidator {
public:
  explicit IBinaryDataValidator(IDoubleRange range);
  // The value of the binary number, as strtod reads the decimal digits of
  // it; a text with any other character counts as 0.
  int dataIsInRange(IString text) override;
};

#endif
