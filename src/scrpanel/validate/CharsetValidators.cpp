// SPDX-License-Identifier: MIT
#include "scrpanel/validate/CharsetValidators.h"

// Gives IDataValidator a fixed character set and length range per validator; its dataIsValid
// judges the keys, except for passwords.
IAlphabeticDataValidator::IAlphabeticDataValidator(IRange sizeRange)
    : IDataValidator("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", sizeRange) {}

IAlphanumericDataValidator::IAlphanumericDataValidator(IRange sizeRange)
    : IDataValidator("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz", sizeRange) {}

IPasswordDataValidator::IPasswordDataValidator() : IDataValidator("ABC", IRange(1, 32)) {}

// Bypasses newTextHasValidSize, so a 33rd character is still stored, and an event updatedData does
// not recognise leaves *text empty.
int IPasswordDataValidator::dataIsValid(IString* text, IKeyboardEvent& event, int,
                                        IRange selection) {
  *text = updatedData(text, event, selection);
  return 1;
}
