// SPDX-License-Identifier: MIT
// Validators for plain text fields: letters only, letters and digits, and a
// password field that takes every key. The first two judge a key exactly as
// IDataValidator does; the password validator only applies the key.
#ifndef SCRPANEL_VALIDATE_CHARSETVALIDATORS_H
#define SCRPANEL_VALIDATE_CHARSETVALIDATORS_H

#include "scrpanel/Export.h"
#include "scrpanel/validate/IDataValidator.h"

// A to Z and a to z; sizeRange holds the minimum and maximum length.
class SCRPANEL_API IAlphabeticDataValidator : public IDataValidator {
public:
  explicit IAlphabeticDataValidator(IRange sizeRange);
};

// A to Z, 0 to 9 and a to z; sizeRange holds the minimum and maximum length.
class SCRPANEL_API IAlphanumericDataValidator : public IDataValidator {
public:
  explicit IAlphanumericDataValidator(IRange sizeRange);
};

// Holds the set "ABC" and the length range 1 to 32 like any validator, but
// its judgement consults neither.
class SCRPANEL_API IPasswordDataValidator : public IDataValidator {
public:
  IPasswordDataValidator();

  // Writes the key's new text into *text and returns 1 whatever the key,
  // the text's length or strict. A selection out of reach counts as the
  // cursor at the end of the text.
  int dataIsValid(IString* text, IKeyboardEvent& event, int strict, IRange selection) override;
};

#endif
